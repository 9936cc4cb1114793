/*
 * Gives a Qt table view the calls and index rules of a report list control. Cell text and rows go
 * straight to the model, while selection and focus live in Qt's selection model and are translated
 * to and from LVIS bits. The selection mark is a separate row number, fed by the selection model's
 * signals and corrected when rows are deleted. Two style words are the source for grid, header
 * dragging, selection mode and palette; a change to either reapplies them all. Copy keys are
 * deliberately left unhandled so that they travel on to the rest of the program.
 */
#include "framework/controls/listctrl.h"

#include "framework/controls/listmodel.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

#include <cstring>
#include <string_view>

namespace {

// A cell draws no focus frame of its own: the list draws one around the whole row, as a
// report list does.
class RowFocusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option is const, so the focus bit is cleared in a copy; the other state bits, such
        // as the selected one, reach the base painting unchanged.
        QStyleOptionViewItem cell(option);
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

}  // namespace

CListCtrl::CListCtrl(QWidget* parent) : QTableView(parent), m_pModel(new CListModel(this))
{
    // The model must be set before selectionModel() is used below: the view creates its selection
    // model here, and the connections belong to that object.
    setModel(m_pModel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // One height for every row: no per-row measuring, whatever the number of rows.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // Font height plus 4 pixels: a font 16 pixels high gives rows of 20.
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    rows->hide();

    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The mark follows selections only: Qt also makes a row current on its own (the first
    // one when the list gets the focus) without selecting it, and that row is no mark.
    QItemSelectionModel* selection = selectionModel();
    // Both signals are needed. Moving between rows that are already selected changes the current
    // row alone, and selecting the row that is already current changes the selection alone.
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this] { TakeSelectionMark(); });
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { TakeSelectionMark(); });
    // A view does not take ownership of its delegate, so the list is passed as the parent that
    // deletes it.
    setItemDelegate(new RowFocusDelegate(this));
    ApplyStyles();
}

CListCtrl::~CListCtrl() = default;

// Moves the mark to the current row if that row is selected. Otherwise the old mark stays, so
// clearing the selection does not reset it.
void CListCtrl::TakeSelectionMark()
{
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
        m_nSelectionMark = current.row();
}

// The frame spans all columns, in viewport coordinates. With columns 400 pixels wide in total and
// scrolled by 30, it starts at x = -30 and is 400 wide, so its left edge is out of view. Without a
// current row, or with no column width, the result is empty and paintEvent draws no frame.
QRect CListCtrl::FocusFrameRect() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return QRect();
    const QHeaderView* header = horizontalHeader();
    return QRect(-header->offset(), rowViewportPosition(current.row()), header->length(), rowHeight(current.row()));
}

void CListCtrl::paintEvent(QPaintEvent* event)
{
    // The cells are painted first; a frame drawn before them would be covered.
    QTableView::paintEvent(event);
    const QRect row = FocusFrameRect();
    if (!hasFocus() || row.isEmpty())
        return;
    QPainter painter(viewport());
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = row;
    frame.state |= QStyle::State_HasFocus | QStyle::State_Item;
    const bool selected = selectionModel()->isRowSelected(currentIndex().row(), QModelIndex());
    frame.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

int CListCtrl::InsertColumn(int index, const QString& heading, int format, int width)
{
    const int at = m_pModel->InsertColumn(index, heading, format);
    // A negative width leaves the new column at the header's default width.
    if (at >= 0 && width >= 0)
        setColumnWidth(at, width);
    return at;
}

BOOL CListCtrl::DeleteColumn(int index)
{
    return m_pModel->DeleteColumn(index) ? TRUE : FALSE;
}

int CListCtrl::GetHeaderItemCount() const
{
    return horizontalHeader()->count();
}

QString CListCtrl::GetColumnHeading(int index) const
{
    return m_pModel->ColumnHeading(index);
}

int CListCtrl::GetColumnWidth(int index) const
{
    if (index < 0 || index >= m_pModel->ColumnCountAll())
        return 0;
    return columnWidth(index);
}

BOOL CListCtrl::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= m_pModel->ColumnCountAll() || width < 0)
        return FALSE;
    setColumnWidth(index, width);
    return TRUE;
}

QHeaderView* CListCtrl::GetHeaderCtrl() const
{
    return horizontalHeader();
}

int CListCtrl::GetStringWidth(const QString& text) const
{
    return fontMetrics().horizontalAdvance(text);
}

int CListCtrl::InsertItem(int index, const QString& text)
{
    const int row = m_pModel->InsertRow(index);
    // The text goes to the row the model reports, and a negative row is handed back to the caller
    // as the failure.
    if (row >= 0)
        m_pModel->SetCell(row, 0, text);
    return row;
}

// The unnamed state, image and data arguments are ignored. Without LVIF_TEXT, or with null text,
// the row is still inserted, but its first cell is not written.
int CListCtrl::InsertItem(UINT mask, int index, const char* text, UINT, UINT, int, qintptr)
{
    if ((mask & LVIF_TEXT) == 0 || text == nullptr)
        return InsertItem(index, "", 0);
    return InsertItem(index, text, std::strlen(text));
}

int CListCtrl::InsertItem(int index, const char* utf8, size_t length)
{
    const int row = m_pModel->InsertRow(index);
    if (row >= 0 && length > 0)
        m_pModel->SetCell(row, 0, std::string_view(utf8, length));
    return row;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const QString& text)
{
    return m_pModel->SetCell(item, subItem, text) ? TRUE : FALSE;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* utf8)
{
    // Null counts as length 0, because strlen must not be given a null pointer. Text with an
    // embedded NUL is cut there; the overload taking a length passes it whole.
    return SetItemText(item, subItem, utf8, utf8 == nullptr ? 0 : std::strlen(utf8));
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* utf8, size_t length)
{
    return m_pModel->SetCell(item, subItem, std::string_view(utf8 == nullptr ? "" : utf8, length))
        ? TRUE : FALSE;
}

QString CListCtrl::GetItemText(int item, int subItem) const
{
    return m_pModel->CellText(item, subItem);
}

BOOL CListCtrl::DeleteItem(int item)
{
    if (!m_pModel->RemoveRow(item))
        return FALSE;
    // Rows after the deleted one move up by one, and the mark follows. With the mark at 5,
    // deleting item 2 makes it 4, deleting item 5 makes it -1, and deleting item 7 leaves it.
    if (m_nSelectionMark == item)
        m_nSelectionMark = -1;
    else if (m_nSelectionMark > item)
        --m_nSelectionMark;
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    m_pModel->Clear();
    m_nSelectionMark = -1;
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    return m_pModel->RowCountAll();
}

int CListCtrl::GetSelectionMark() const
{
    return m_nSelectionMark;
}

// Stores the index without a range check and without touching the selection. A later selection
// change can replace it through TakeSelectionMark.
int CListCtrl::SetSelectionMark(int index)
{
    const int previous = m_nSelectionMark;
    m_nSelectionMark = index;
    return previous;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
    if (item < 0 || item >= m_pModel->rowCount())
        return 0;
    UINT state = 0;
    if (selectionModel()->isRowSelected(item, QModelIndex()))
        state |= LVIS_SELECTED;
    // Focused here means the current row, whether or not the list itself has the keyboard focus.
    if (selectionModel()->currentIndex().row() == item)
        state |= LVIS_FOCUSED;
    return state & mask;
}

// Changes just the bits named in `mask`: LVIS_SELECTED in the mask but not in `state` deselects.
// Item -1 stands for every row, for selection only; the focus part skips it. Selection is handled
// before focus, so that when the current row then moves, TakeSelectionMark finds it selected and
// records it as the mark.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
    // Flushed before the row count is read, so the range check and the indexes below use the model
    // as it stands afterwards.
    m_pModel->Flush();
    const int rows = m_pModel->rowCount();
    if (item < -1 || item >= rows)
        return FALSE;
    QItemSelectionModel* selection = selectionModel();
    const int columns = m_pModel->columnCount();
    if (mask & LVIS_SELECTED) {
        if (item == -1) {
            if (state & LVIS_SELECTED) {
                if (rows > 0 && columns > 0)
                    selection->select(QItemSelection(m_pModel->index(0, 0),
                                                     m_pModel->index(rows - 1, columns - 1)),
                                      QItemSelectionModel::Select);
            } else {
                selection->clearSelection();
            }
        } else if (columns > 0) {
            // The selection model does not know the view's selection mode, so in single mode the
            // previous row has to be cleared explicitly here.
            const bool single = selectionMode() == QAbstractItemView::SingleSelection;
            QItemSelectionModel::SelectionFlags how = (state & LVIS_SELECTED)
                ? (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                : QItemSelectionModel::Deselect;
            // The Rows flag widens the one index to its whole row, which isRowSelected() requires.
            selection->select(m_pModel->index(item, 0), how | QItemSelectionModel::Rows);
        }
    }
    // NoUpdate moves or clears the current index without altering which rows are selected.
    if ((mask & LVIS_FOCUSED) && item >= 0 && columns > 0) {
        if (state & LVIS_FOCUSED)
            selection->setCurrentIndex(m_pModel->index(item, 0), QItemSelectionModel::NoUpdate);
        else if (selection->currentIndex().row() == item)
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    return TRUE;
}

// With `partialOk`, a row that is partly in view counts as visible. In a viewport 200 pixels high,
// a row from 190 to 209 is then left alone; without `partialOk` it is scrolled in. Fails for a bad
// item or a list without columns, since column 0 is used to find the row.
BOOL CListCtrl::EnsureVisible(int item, BOOL partialOk)
{
    m_pModel->Flush();
    if (item < 0 || item >= m_pModel->rowCount() || m_pModel->columnCount() == 0)
        return FALSE;
    const QModelIndex at = m_pModel->index(item, 0);
    const QRect rect = visualRect(at);
    const QRect area = viewport()->rect();
    if (rect.top() >= area.top() && rect.bottom() <= area.bottom() && rect.height() > 0)
        return TRUE;
    if (partialOk && rect.intersects(area))
        return TRUE;
    // Only the vertical position moves, as a report list does.
    const int horizontal = horizontalScrollBar()->value();
    // Scrolling to column 0 could also move the view sideways, hence the saved horizontal position
    // is put back afterwards.
    scrollTo(at, QAbstractItemView::EnsureVisible);
    horizontalScrollBar()->setValue(horizontal);
    return TRUE;
}

void CListCtrl::ModifyStyle(UINT remove, UINT add)
{
    // Bits are removed before others are added, so a bit in both ends up set. Style 0x5 with 0x4
    // removed and 0x8 added becomes 0x9.
    const UINT style = (m_nStyle & ~remove) | add;
    if (style == m_nStyle)
        return;
    m_nStyle = style;
    ApplyStyles();
}

// Replaces the whole extended style, so a caller must pass the bits it wants to keep as well.
// Returns the previous value.
UINT CListCtrl::SetExtendedStyle(UINT exStyle)
{
    const UINT previous = m_nExStyle;
    if (exStyle == previous)
        return previous;
    m_nExStyle = exStyle;
    ApplyStyles();
    return previous;
}

void CListCtrl::BeginAppend()
{
    m_pModel->BeginAppend();
}

void CListCtrl::EndAppend()
{
    m_pModel->EndAppend();
}

bool CListCtrl::event(QEvent* event)
{
    // An accepted ShortcutOverride would turn the key into ordinary input for the list. Leaving it
    // ignored lets a Copy shortcut elsewhere in the window fire; returning true stops the base
    // class from deciding otherwise.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->ignore();
        return true;
    }
    return QTableView::event(event);
}

void CListCtrl::keyPressEvent(QKeyEvent* event)
{
    // The base view would copy the current cell's text by itself. Ignored, the key goes on to the
    // parent widget.
    if (event->matches(QKeySequence::Copy)) {
        event->ignore();
        return;
    }
    // The keypad bit is masked out, and Shift must be the only other modifier: Ctrl+Shift+F10 goes
    // to the base class.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        // Shift+F10 opens the context menu as the Menu key does, at the current row.
        const QPoint at = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at), event->modifiers());
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Derives every setting from the two style words, never from the earlier settings, so it can be
// run again after any change.
void CListCtrl::ApplyStyles()
{
    setShowGrid((m_nExStyle & LVS_EX_GRIDLINES) != 0);
    horizontalHeader()->setSectionsMovable((m_nExStyle & LVS_EX_HEADERDRAGDROP) != 0);
    // An item is a whole row either way; the full-row style is kept for callers that
    // read it back.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode((m_nStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
    // Only the report form is offered, so the header always shows.

    // Without LVS_SHOWSELALWAYS the selection is hidden while the list lacks the focus.
    QPalette pal = palette();
    // The normal colours come from a default palette, because the list's own one may still hold
    // the hiding colours set below.
    const QPalette base = QPalette();
    if (m_nStyle & LVS_SHOWSELALWAYS) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, base.color(QPalette::Inactive, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     base.color(QPalette::Inactive, QPalette::HighlightedText));
    } else {
        // Hiding paints inactive selected rows in the ordinary background and text colours; the
        // rows remain selected.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
    }
    setPalette(pal);
}
