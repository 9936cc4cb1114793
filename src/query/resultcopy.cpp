/*
 * Cell texts lie end to end in one string, and a second array keeps each cell's end offset in row
 * order, so a cell is found from its index alone. Headings come first, since the column count
 * turns a row and column into that index. Then each cell goes CellSpace, copy, EndCell, and each
 * row closes with EndRow. OfList fills a copy this way from a list model, and FillList plays it
 * back into a list control.
 */
#include "query/resultcopy.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"

#include <cstring>

ResultCopy ResultCopy::OfList(const CListModel& list)
{
    ResultCopy copy;
    const int columns = list.ColumnCountAll();
    for (int c = 0; c < columns; ++c)
        copy.AddHeading(list.ColumnHeading(c), list.ColumnCodec(c));
    const int rows = list.RowCountAll();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::string_view cell = list.CellUtf8(r, c);
            char* out = copy.CellSpace(cell.size());
            // An empty view may hold a null pointer, which memcpy must not get even for zero
            // bytes.
            if (!cell.empty())
                std::memcpy(out, cell.data(), cell.size());
            copy.EndCell(cell.size());
        }
        copy.EndRow();
    }
    return copy;
}

char* ResultCopy::CellSpace(size_t bytes)
{
    // The open cell starts at the last recorded end, so asking again before EndCell reuses the
    // same place. The resize can move the buffer: the returned pointer holds only until the next
    // call that resizes it.
    m_nOpen = m_ends.empty() ? 0 : static_cast<size_t>(m_ends.back());
    m_text.resize(m_nOpen + bytes);
    return m_text.data() + m_nOpen;
}

void ResultCopy::EndCell(size_t bytes)
{
    // Fewer bytes than were asked for may be used; the rest is cut off here. Cells "ab" and "cde"
    // leave the ends 2 and 5.
    m_text.resize(m_nOpen + bytes);
    m_ends.push_back(m_text.size());
}

std::string_view ResultCopy::Cell(int row, int column) const
{
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(Columns()) + static_cast<size_t>(column);
    if (index >= m_ends.size())
        return {};
    // With 3 columns, cell (1, 2) is index 5 and runs from the end of cell 4 to its own end.
    const size_t begin = index == 0 ? 0 : static_cast<size_t>(m_ends[index - 1]);
    return std::string_view(m_text).substr(begin, static_cast<size_t>(m_ends[index]) - begin);
}

void ResultCopy::FillList(CListCtrl& list, int width) const
{
    list.DeleteAllItems();
    const int headerItems = list.GetHeaderItemCount();
    // Index 0 each time, as the remaining columns move down after a delete.
    for (int i = 0; i < headerItems; ++i)
        list.DeleteColumn(0);
    CListModel& model = *list.Model();
    for (int c = 0; c < Columns(); ++c) {
        list.InsertColumn(c, m_headings.at(c), LVCFMT_LEFT, width);
        model.SetColumnCodec(c, m_codecs[static_cast<size_t>(c)]);
    }
    if (Columns() == 0)
        return;
    model.BeginAppend();
    for (int r = 0; r < m_nRows; ++r) {
        model.BeginRow(Columns());
        for (int c = 0; c < Columns(); ++c) {
            const std::string_view cell = Cell(r, c);
            char* out = model.CellSpace(cell.size());
            if (!cell.empty())
                std::memcpy(out, cell.data(), cell.size());
            model.EndCell(cell.size());
        }
        model.EndRow();
    }
    model.EndAppend();
}
