/*
 * Checks the list control and the model that stores its text, above all that every cell reads back
 * exactly however it was written: through the item calls, in an append run, or straight into the
 * model's storage. The data is chosen to reach the points where the storage changes form, such as
 * very wide rows, chunk ends, compaction and moved columns. During an append run the control
 * counts new rows at once, while the view learns of them later in a single signal. The remaining
 * tests cover styles, selection, scrolling and the drawn focus frame.
 */
#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct ListFixture : ::testing::Test {
    std::unique_ptr<CListCtrl> list = std::make_unique<CListCtrl>();
    // Belongs to the list and is taken from it, so it has to be declared after it.
    CListModel* model = list->Model();

    void Columns(int count)
    {
        for (int i = 0; i < count; ++i)
            list->InsertColumn(i, QStringLiteral("C%1").arg(i), LVCFMT_LEFT, 40);
    }
};

struct CellCase {
    const char* name;
    QString text;
};

QString Repeat(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

}  // namespace

TEST_F(ListFixture, CellsRoundTripWhateverTheirText)
{
    // The very long text is 10 * 7000 = 70000 bytes in a single cell, which by itself passes the
    // 65536 of the narrow form.
    const CellCase cases[] = {
        {"empty", QString()},
        {"ascii", QStringLiteral("hello")},
        {"multibyte", QString::fromUtf8("Grüße, Ελλάδα, 日本語, 🙂")},
        {"blanks", QStringLiteral("   ")},
        {"149 bytes", Repeat(QStringLiteral("x"), 149)},
        // Over 64 KiB in one row: the record switches to wide offsets.
        {"very long", Repeat(QStringLiteral("abcdefghij"), 7000)},
    };
    Columns(3);
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int item = list->InsertItem(list->GetItemCount(), c.text);
        ASSERT_GE(item, 0);
        // The brackets make column 1 differ from its neighbours in every case, the empty one
        // included, so that swapped cells would be noticed.
        EXPECT_TRUE(list->SetItemText(item, 1, QStringLiteral("[") + c.text + QStringLiteral("]")));
        // Passes UTF-8 bytes instead of a QString, so the other overload gets the same texts and
        // must decode them alike.
        EXPECT_TRUE(list->SetItemText(item, 2, c.text.toUtf8().constData()));
    }
    // Read back after every row has left the staging area.
    list->InsertItem(list->GetItemCount(), QStringLiteral("last"));
    int item = 0;
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list->GetItemText(item, 0), c.text);
        EXPECT_EQ(list->GetItemText(item, 1), QStringLiteral("[") + c.text + QStringLiteral("]"));
        EXPECT_EQ(list->GetItemText(item, 2), c.text);
        EXPECT_EQ(model->data(model->index(item, 0)).toString(), c.text);
        ++item;
    }
    EXPECT_EQ(list->GetItemText(item, 0), QStringLiteral("last"));
    EXPECT_EQ(list->GetItemText(item, 1), QString());
}

TEST_F(ListFixture, ModelStaysConsistentForTheTester)
{
    // Attached while the model is still empty, so it follows every change from the start. In fatal
    // mode the first inconsistent signal or index ends the program.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Columns(4);
    for (int r = 0; r < 20; ++r) {
        list->InsertItem(r, QStringLiteral("r%1").arg(r));
        list->SetItemText(r, 3, QStringLiteral("d%1").arg(r));
    }
    list->InsertItem(5, QStringLiteral("middle"));
    list->SetItemText(0, 1, QStringLiteral("edited"));
    list->DeleteItem(3);
    list->InsertColumn(2, QStringLiteral("new"), LVCFMT_RIGHT, 30);
    list->DeleteColumn(0);

    list->BeginAppend();
    for (int r = 0; r < 50; ++r) {
        const int item = list->InsertItem(list->GetItemCount(), QStringLiteral("a%1").arg(r));
        list->SetItemText(item, 1, QStringLiteral("b"));
    }
    list->EndAppend();
    // 20 rows, one inserted in the middle, one deleted and 50 appended: 20 + 1 - 1 + 50 = 70.
    EXPECT_EQ(model->rowCount(), 70);

    list->DeleteAllItems();
    // The rows are gone already, so the columns are removed from a list without rows, down to
    // none.
    while (list->GetHeaderItemCount() > 0)
        list->DeleteColumn(0);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
}

TEST_F(ListFixture, AppendedRowsReachTheViewInOneSignal)
{
    Columns(2);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    list->BeginAppend();
    for (int r = 0; r < 1000; ++r) {
        const int item = list->InsertItem(LVIF_TEXT, r, "x", 0, 0, 0, 0);
        EXPECT_EQ(item, r);
        list->SetItemText(item, 1, "y");
    }
    EXPECT_EQ(list->GetItemCount(), 1000);
    EXPECT_EQ(model->rowCount(), 0);   // the view has not been told yet
    EXPECT_EQ(list->GetItemText(999, 1), QStringLiteral("y"));
    list->EndAppend();
    ASSERT_EQ(inserted.count(), 1);
    // The signal's arguments are parent, first and last, so positions 1 and 2 hold the range 0 to
    // 999.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 999);
    // The second cells were set while the view did not yet know the rows, so no change may be
    // signalled for them.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model->rowCount(), 1000);
}

TEST_F(ListFixture, EditsOfEarlierRowsKeepEveryOtherCell)
{
    Columns(3);
    for (int r = 0; r < 300; ++r) {
        list->InsertItem(r, QStringLiteral("a%1").arg(r));
        list->SetItemText(r, 1, QStringLiteral("b%1").arg(r));
        list->SetItemText(r, 2, QStringLiteral("c%1").arg(r));
    }
    // Enough rewrites of committed rows that the storage compacts itself along the way.
    const QString big = Repeat(QStringLiteral("z"), 5000);
    // 14 passes over 150 even rows with 5000 characters each write 10.5 million bytes, while the
    // live texts need only about 750 KB. The 4 MB limit below lies between the two, so it holds
    // only if replaced texts are given up.
    for (int pass = 0; pass < 14; ++pass)
        for (int r = 0; r < 300; r += 2)
            list->SetItemText(r, 1, big + QString::number(pass));
    // Without compacting, the replaced texts alone would hold over 10 MB.
    EXPECT_LT(model->MemoryUsed(), size_t(4) << 20);
    for (int r = 0; r < 300; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(list->GetItemText(r, 0), QStringLiteral("a%1").arg(r));
        // Even rows hold the text of the last pass, number 13; odd rows were never rewritten and
        // must have survived the compaction.
        EXPECT_EQ(list->GetItemText(r, 1), r % 2 == 0 ? big + QStringLiteral("13") : QStringLiteral("b%1").arg(r));
        EXPECT_EQ(list->GetItemText(r, 2), QStringLiteral("c%1").arg(r));
    }
}

TEST_F(ListFixture, ColumnsInsertedOrDeletedAmongRowsKeepTheCells)
{
    Columns(3);
    // Each cell is named after its row and column, so 1.2 shows where it began. Column 0 creates
    // the row and the others fill it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            c == 0 ? (void)list->InsertItem(r, QStringLiteral("%1.%2").arg(r).arg(c))
                   : (void)list->SetItemText(r, c, QStringLiteral("%1.%2").arg(r).arg(c));
    // With both new columns the order is C0, new, C1, C2, end. Old cells move with their columns,
    // so 1.1 is now read at column 2, and a new column reads empty.
    EXPECT_EQ(list->InsertColumn(1, QStringLiteral("new")), 1);
    EXPECT_EQ(list->InsertColumn(99, QStringLiteral("end")), 4);  // past the end: appended
    EXPECT_EQ(list->GetHeaderItemCount(), 5);
    EXPECT_EQ(list->GetColumnHeading(1), QStringLiteral("new"));
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("1.0"));
    EXPECT_EQ(list->GetItemText(1, 1), QString());
    EXPECT_EQ(list->GetItemText(1, 2), QStringLiteral("1.1"));
    EXPECT_EQ(list->GetItemText(1, 3), QStringLiteral("1.2"));
    list->SetItemText(2, 1, QStringLiteral("set"));
    EXPECT_TRUE(list->DeleteColumn(0));
    // Four columns are left after the deletion, numbered 0 to 3, so 4 is already out of range.
    EXPECT_FALSE(list->DeleteColumn(4));
    EXPECT_EQ(list->GetItemText(2, 0), QStringLiteral("set"));
    EXPECT_EQ(list->GetItemText(2, 1), QStringLiteral("2.1"));
    EXPECT_FALSE(list->SetItemText(0, 9, QStringLiteral("no such column")));
    EXPECT_FALSE(list->SetItemText(9, 0, QStringLiteral("no such item")));
    EXPECT_EQ(list->GetItemText(9, 0), QString());
}

TEST_F(ListFixture, ReportStylesAndFixedRowHeights)
{
    list->ModifyStyle(0, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    // 0x33 is 0x01 + 0x02 + 0x10 + 0x20, the four styles listed below. The return value is the
    // previous style, which was empty.
    EXPECT_EQ(list->SetExtendedStyle(0x33), 0u);
    EXPECT_EQ(list->GetExtendedStyle(), LVS_EX_GRIDLINES | LVS_EX_SUBITEMIMAGES | LVS_EX_HEADERDRAGDROP
                                            | LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(list->showGrid());
    EXPECT_TRUE(list->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    Columns(2);
    EXPECT_EQ(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(list->GetColumnWidth(1), 40);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels rather than points keeps the width expected below independent of the
    // screen's resolution.
    font.setPixelSize(20);
    list->setFont(font);
    EXPECT_EQ(list->GetStringWidth(QStringLiteral("TEST")), 50);  // in the list's own font
    list->SetExtendedStyle(0);
    EXPECT_FALSE(list->showGrid());
    EXPECT_FALSE(list->horizontalHeader()->sectionsMovable());
}

TEST_F(ListFixture, SelectionStateMarkAndEnsureVisible)
{
    list->ModifyStyle(0, LVS_REPORT | LVS_SINGLESEL);
    list->resize(300, 200);
    list->show();
    Columns(2);
    list->BeginAppend();
    for (int r = 0; r < 1000; ++r)
        list->InsertItem(r, QString::number(r));
    // Selecting an item not yet shown tells the view of the rows first.
    EXPECT_TRUE(list->SetItemState(700, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    list->EndAppend();
    EXPECT_EQ(list->GetItemState(700, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list->GetSelectionMark(), 700);
    EXPECT_TRUE(list->SetItemState(5, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list->GetItemState(700, LVIS_SELECTED), 0u);  // single selection
    // Returns the old mark, still 700: row 5 was selected without the focus, and that did not move
    // the mark.
    EXPECT_EQ(list->SetSelectionMark(5), 700);
    EXPECT_EQ(list->GetSelectionMark(), 5);

    const QModelIndex far = model->index(900, 0);
    // Makes sure that row 900 starts out of sight; otherwise the scrolling check after it would
    // prove nothing.
    EXPECT_FALSE(list->viewport()->rect().intersects(list->visualRect(far)));
    EXPECT_TRUE(list->EnsureVisible(900, FALSE));
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(far)));
    EXPECT_FALSE(list->EnsureVisible(5000, FALSE));

    // Index -1 stands for all items, so this clears the whole selection.
    EXPECT_TRUE(list->SetItemState(-1, 0, LVIS_SELECTED));
    EXPECT_EQ(list->GetItemState(5, LVIS_SELECTED), 0u);
    list->DeleteAllItems();
    EXPECT_EQ(list->GetSelectionMark(), -1);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ListFixture, AMillionCellsCostLittleMoreThanTheirText)
{
    Columns(6);
    // One row holds 6 + 10 + 5 + 40 + 10 + 0 = 71 bytes of text. The factor 1.35 below therefore
    // leaves just under 25 bytes a row for everything else the model keeps.
    const char* values[] = {"123456", "98765.4321", "short", "A forty character text, padded to forty.", "2024-01-31", ""};
    size_t text = 0;
    list->BeginAppend();
    for (int r = 0; r < 200000; ++r) {
        const int item = list->InsertItem(r, values[0], std::strlen(values[0]));
        text += std::strlen(values[0]);
        for (int c = 1; c < 6; ++c) {
            list->SetItemText(item, c, values[c]);
            text += std::strlen(values[c]);
        }
    }
    list->EndAppend();
    EXPECT_EQ(list->GetItemText(199999, 3), QString::fromLatin1(values[3]));
    EXPECT_LE(static_cast<double>(model->MemoryUsed()), 1.35 * static_cast<double>(text));
}

namespace {

// Appends one cell to the row opened by BeginRow: it asks for space, fills it at once and then
// tells the model how many bytes were used.
void PutCell(CListModel& m, const std::string& s)
{
    char* p = m.CellSpace(s.size());
    std::memcpy(p, s.data(), s.size());
    m.EndCell(s.size());
}

// What row r of the in-place fixture holds: empty rows, trailing empty cells, wide cells.
std::array<std::string, 3> InPlaceRow(int r, const std::string& wide)
{
    // The order of these tests matters. Row 3 is wide, but row 3003 divides by 7 as well and so is
    // empty. Row 5 has only its first cell, and row 6 gives x6, six y's and z.
    if (r % 7 == 0)
        return {};
    if (r % 1000 == 3)
        return {"a" + std::to_string(r), wide, ""};
    if (r % 5 == 0)
        return {"x" + std::to_string(r), "", ""};
    return {"x" + std::to_string(r), std::string(r % 150, 'y'), "z"};
}

}  // namespace

// Rows written straight into the list's storage (the run's fast path) across storage chunks,
// with empty and very wide cells, read back exactly; a later edit keeps the other cells.
TEST_F(ListFixture, RowsWrittenInPlaceCrossChunksAndReadBackExactly)
{
    Columns(3);
    const std::string wide(70000, 'w');
    constexpr int kRows = 60000;
    list->BeginAppend();
    for (int r = 0; r < kRows; ++r) {
        model->BeginRow(3);
        for (const std::string& cell : InPlaceRow(r, wide))
            PutCell(*model, cell);
        // EndRow returns the number of the finished row; stopping at the first mismatch avoids
        // thousands of follow-up failures.
        ASSERT_EQ(model->EndRow(), r);
    }
    // One cell of 9 MiB, far larger than the others, in a row that has fewer cells than the list
    // has columns.
    const std::string huge(9 << 20, 'h');
    model->BeginRow(2);
    PutCell(*model, "q");
    PutCell(*model, huge);
    ASSERT_EQ(model->EndRow(), kRows);
    list->EndAppend();

    ASSERT_EQ(model->rowCount(), kRows + 1);
    for (int r = 0; r < kRows; ++r) {
        const auto expected = InPlaceRow(r, wide);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(model->CellUtf8(r, c), expected[c]) << "row " << r << " column " << c;
    }
    EXPECT_EQ(model->CellUtf8(kRows, 0), "q");
    EXPECT_EQ(model->CellUtf8(kRows, 1), huge);

    // Row 5 had an empty second cell, so the edit makes its text longer. Its first cell and the
    // neighbouring row 6 must stay as they were.
    list->SetItemText(5, 1, QStringLiteral("edited"));
    EXPECT_EQ(list->GetItemText(5, 1), QStringLiteral("edited"));
    EXPECT_EQ(list->GetItemText(5, 0), QStringLiteral("x5"));
    EXPECT_EQ(model->CellUtf8(6, 2), "z");
}

// In-place rows after columns were moved, with more cells than columns, and a row left open
// by a failed run, which is dropped.
TEST_F(ListFixture, RowsWrittenInPlaceFollowMovedColumnsAndOpenRowsAreDropped)
{
    Columns(3);
    list->InsertItem(0, QStringLiteral("old"));
    list->SetItemText(0, 2, QStringLiteral("old2"));
    // The old first column takes its cells with it, and the one inserted next starts empty. Row 0
    // then reads empty, empty, old2, and rows written later must follow the new order.
    list->DeleteColumn(0);
    list->InsertColumn(0, QStringLiteral("n"), LVCFMT_LEFT, 10);

    model->BeginRow(3);
    for (const char* cell : {"A", "B", "C"})
        PutCell(*model, cell);
    int r = model->EndRow();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(model->rowCount(), 2);  // not appending: announced at once
    EXPECT_EQ(list->GetItemText(1, 0), QStringLiteral("A"));
    EXPECT_EQ(list->GetItemText(1, 1), QStringLiteral("B"));
    EXPECT_EQ(list->GetItemText(1, 2), QStringLiteral("C"));
    EXPECT_EQ(list->GetItemText(0, 0), QString());
    EXPECT_EQ(list->GetItemText(0, 2), QStringLiteral("old2"));

    // Announces five cells, delivers four, and the list shows three columns. The cells that do
    // have a column must still land in the right place.
    model->BeginRow(5);
    for (const char* cell : {"1", "2", "3", "4"})
        PutCell(*model, cell);
    r = model->EndRow();
    EXPECT_EQ(list->GetItemText(r, 2), QStringLiteral("3"));

    list->BeginAppend();
    model->BeginRow(3);
    PutCell(*model, "open");
    list->EndAppend();
    // The three finished rows only: EndAppend dropped the one that never reached EndRow.
    EXPECT_EQ(model->RowCountAll(), 3);
    // The next row starts clean, with nothing of the dropped cell in front of its own text.
    model->BeginRow(3);
    PutCell(*model, "again");
    r = model->EndRow();
    EXPECT_EQ(list->GetItemText(r, 0), QStringLiteral("again"));
    list->DeleteAllItems();
    EXPECT_EQ(list->GetItemCount(), 0);
}

// The storage packs a row by its longest cell and its number of cells: rows on either side
// of those limits, written in place and through the item calls, read back exactly, before
// and after an edit moves them.
TEST_F(ListFixture, RowsOnEitherSideOfThePackingLimitsReadBackExactly)
{
    struct FormCase {
        const char* name;
        int cells;
        size_t bytes;
    };
    const FormCase cases[] = {
        {"255-byte cells", 3, 255}, {"256-byte cells", 3, 256}, {"127 cells", 127, 2},
        {"128 cells", 128, 2},      {"128 cells of 300 bytes", 128, 300},
    };
    // Only column 1 gets the length under test. The others hold one to three letters that depend
    // on the column, such as ee for column 4, so a shifted cell shows up.
    const auto cell = [](const FormCase& c, int column) {
        return std::string(column == 1 ? c.bytes : 1 + column % 3, static_cast<char>('a' + column % 26));
    };
    Columns(128);
    list->BeginAppend();
    for (const FormCase& c : cases) {
        model->BeginRow(c.cells);
        for (int k = 0; k < c.cells; ++k)
            PutCell(*model, cell(c, k));
        model->EndRow();
    }
    list->EndAppend();
    // The same cases again through the item calls, so rows 0 to 4 were written in place and rows 5
    // to 9 this way. The check finds the case for a row by its remainder, for example row 7 by 7 %
    // 5 = 2.
    for (const FormCase& c : cases) {
        const int item = list->InsertItem(list->GetItemCount(), QString());
        for (int k = 0; k < c.cells; ++k)
            list->SetItemText(item, k, QString::fromStdString(cell(c, k)));
    }
    // Adding another row moves the one before it out of the staging area, so the check reads all
    // ten from their final storage.
    list->InsertItem(list->GetItemCount(), QStringLiteral("last"));
    const int rows = 2 * static_cast<int>(std::size(cases));
    const auto check = [&](bool edited) {
        for (int row = 0; row < rows; ++row) {
            const FormCase& c = cases[row % std::size(cases)];
            for (int k = 0; k < 128; ++k) {
                // Cells past the row's own count read as empty. After the edit, column 127 holds z
                // in every row, whatever was there before.
                const std::string expected = edited && k == 127 ? "z" : k < c.cells ? cell(c, k) : std::string();
                ASSERT_EQ(model->CellUtf8(row, k), expected)
                    << (edited ? "edited: " : "as written: ") << c.name << " row " << row << " column " << k;
            }
        }
    };
    check(false);
    // Column 127 is the 128th cell, so rows written with 3 or 127 cells now have to reach past the
    // limit on the cell count.
    for (int row = 0; row < rows; ++row)
        list->SetItemText(row, 127, QStringLiteral("z"));
    list->InsertItem(list->GetItemCount(), QStringLiteral("last"));
    check(true);
}

// The focus frame goes around the current row, not around its first cell: with the focus,
// the row's picture changes across every column.
TEST_F(ListFixture, FocusFrameIsDrawnAroundTheRow)
{
    list->ModifyStyle(0, LVS_REPORT | LVS_SINGLESEL);
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    Columns(3);
    for (int r = 0; r < 3; ++r)
        list->InsertItem(r, QString());
    list->resize(200, 120);
    list->show();
    QApplication::setActiveWindow(list.get());
    list->setAttribute(Qt::WA_KeyboardFocusChange);  // the frame shows after keyboard use
    // Gives the row the focus but not the selection, whose colours could also change with the
    // focus and hide what the frame itself draws.
    ASSERT_TRUE(list->SetItemState(1, LVIS_FOCUSED, LVIS_FOCUSED));
    EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED), 0u);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    // The two pictures differ only in whether the list has the focus, so the pixels that changed
    // between them are the frame.
    const QImage focused = list->viewport()->grab().toImage();
    list->clearFocus();
    ASSERT_FALSE(list->hasFocus());
    const QImage plain = list->viewport()->grab().toImage();
    ASSERT_EQ(focused.size(), plain.size());

    const QRect row = list->visualRect(model->index(1, 0)).united(list->visualRect(model->index(1, 2)));
    // The picture is in device pixels and the row's rectangle in logical ones; dividing by the
    // ratio brings them together.
    const int dpr = qRound(focused.devicePixelRatio());
    // Start values that any changed pixel replaces, so a right edge still at -1 means that the
    // pictures are identical.
    int left = focused.width(), right = -1, outside = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) == plain.pixel(x, y))
                continue;
            // Allows one pixel around the row; changes farther away count as drawn outside.
            if (!row.adjusted(-1, -1, 1, 1).contains(QPoint(x / dpr, y / dpr)))
                ++outside;
            left = std::min(left, x / dpr);
            right = std::max(right, x / dpr);
        }
    }
    ASSERT_GE(right, 0) << "no focus frame drawn";
    EXPECT_LE(left, row.left() + 1);
    EXPECT_GE(right, row.right() - 1);  // the last column too, not the first cell only
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(list->FocusFrameRect(), row);
}
