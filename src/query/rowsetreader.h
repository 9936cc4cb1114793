#pragma once

#include "framework/controls/listmodel.h"
#include "query/cellreader.h"
#include "query/celltext.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Rows fetched a rowset at a time into bound buffers of the same C types and sizes as the
// per-cell reads, each cell then stored exactly as CellReader stores it. Kept to a few MB
// of buffers whatever the number of columns. A text longer than its buffer is read whole
// again with SQLGetData in pieces: at its row of the rowset (SQLSetPos) where the driver
// does that right, else from rowsets of one row (see LongTextsOf).
class RowsetReader final {
public:
    static constexpr size_t kBufferBytes = size_t(4) << 20;
    static constexpr SQLULEN kMaxRows = 1000;

    // The run frees the statement, bindings and all, once it is done with it; unbinding
    // first would clear the diagnostics of its last fetch.
    explicit RowsetReader(SQLHSTMT statement) : m_hStmt(statement), m_reader(statement) {}
    ~RowsetReader() = default;
    RowsetReader(const RowsetReader&) = delete;
    RowsetReader& operator=(const RowsetReader&) = delete;

    // How a text longer than its buffer can be read whole: at its row of a rowset, in a
    // rowset of one row (a bound column read again with SQLGetData), or not at all.
    enum class LongTexts { AtRow, OneRow, Unreadable };
    // Found out once for each driver, the first on a statement of its own.
    static LongTexts LongTextsOf(SQLHDBC connection);

    // Binds the columns for rowsets; false when the driver refuses a row array or a
    // column, or a text column may need to be read whole and `longTexts` is Unreadable
    // (then the statement is as before).
    bool Bind(const std::vector<CellText::CellKind>& kinds, LongTexts longTexts);

    // Fetches the next rowset: the code of SQLFetch; Rows() of them were fetched.
    SQLRETURN Fetch()
    {
        m_nFetched = 0;
        return SQLFetch(m_hStmt);
    }
    size_t Rows() const { return std::min<size_t>(m_nFetched, m_nRows); }
    // Rows a full rowset holds; a shorter one is the last of the result.
    size_t Capacity() const { return m_nRows; }
    SQLUSMALLINT Status(size_t row) const { return m_status[row]; }

    // Ends the next cell of the list's open row with cell (row, column). Here, for it runs
    // for every cell.
    void Cell(size_t row, size_t column, CListModel& list)
    {
        using CellText::CellKind;
        const Column& c = m_columns[column];
        const SQLLEN indicator = c.indicators[row];
        if (indicator == SQL_NULL_DATA) {
            list.EndCell(0);
            return;
        }
        const char* value = c.data.data() + row * c.size;
        switch (c.kind) {
        case CellKind::Double:
            std::memcpy(list.CellSpace(sizeof(double)), value, sizeof(double));
            list.EndCell(sizeof(double));
            return;
        case CellKind::Integer:
        case CellKind::UnsignedInteger: {
            uint32_t bits;
            std::memcpy(&bits, value, sizeof bits);
            char* out = list.CellSpace(CellText::kIntegerSize);
            list.EndCell(CellText::IntegerText(bits, c.kind == CellKind::UnsignedInteger, out));
            return;
        }
        case CellKind::Bit: {
            const size_t length = indicator >= 0 && indicator < CellText::kCellSize
                                      ? strnlen(value, static_cast<size_t>(indicator))
                                      : strnlen(value, CellText::kCellSize - 1);
            char* out = list.CellSpace(1);
            out[0] = CellText::BitIsSet(value, length, indicator) ? '1' : '0';
            list.EndCell(1);
            return;
        }
        default:
            if (indicator >= 0 && indicator < static_cast<SQLLEN>(c.size)) {
                const auto length = static_cast<size_t>(indicator);
                list.EndCell(CellText::StoreText(value, length, list.CellSpace(length + 1)));
                return;
            }
            RereadText(row, column, list);
            return;
        }
    }

private:
    struct Column {
        CellText::CellKind kind = CellText::CellKind::Text;
        SQLSMALLINT type = SQL_C_CHAR;
        size_t size = 0;
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };

    // Whether the driver of `connection` reads a bound column of a given row of a rowset
    // with SQLGetData (tried on a statement of its own).
    static bool RereadsAtRow(SQLHDBC connection);
    void RereadText(size_t row, size_t column, CListModel& list);
    bool Refused();
    void Unbind();

    SQLHSTMT m_hStmt;
    CellReader m_reader;
    std::vector<Column> m_columns;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_nRows = 0;
    SQLULEN m_nFetched = 0;
    bool m_bArraySet = false;
    bool m_bBound = false;
    bool m_bPositioned = false;  // rowsets of several rows: a reread positions first
};
