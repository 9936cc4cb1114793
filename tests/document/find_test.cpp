// Find in the showing view's list, in the started program: the dialog, the search rules
// and the item it selects.

#include "support/programfixture.h"

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "common/resource.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "document/finddialog.h"
#include "framework/controls/combobox.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/controls/richeditctrl.h"
#include "framework/dialogs/dialoganswerer.h"
#include "query/correlinview.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <vector>

namespace {

// The cells of column 1, in the order the query lists them; the first item matches "abc"
// and "cat" but comes before every downward search that starts without a selection mark.
const std::vector<const char*> kCells = {
    "abc cat",        // 0
    "CAT",            // 1
    "cat food",       // 2
    "Big Cat Food",   // 3
    "big cat",        // 4
    "CATS",           // 5
    "BOBCAT",         // 6
    "CAT,",           // 7
    "abc",            // 8
    "ABC",            // 9
    "aBc ",           // 10
    "ΣΊΣΥΦΟΣ",        // 11
    "Привет мир",     // 12
    "one  two",       // 13
    "naïve CAT",      // 14
    "Café",           // 15
    "東京タワー 日本",                // 16  CJK
    "مرحبا بالعالم",                 // 17  Arabic, right to left
    "שלום עולם",                     // 18  Hebrew, right to left
    "नमस्ते दुनिया",                  // 19  Devanagari, with combining signs
    "smile \U0001F600 now \U0001D4B3",  // 20  beyond the Basic Multilingual Plane
};

// Doubles the single quotes, so that a cell such as it's becomes 'it''s' and stays one SQL
// literal. The bytes are read as UTF-8, which the cells in other scripts depend on.
QString Quoted(const char* text)
{
    return QStringLiteral("'%1'").arg(QString::fromUtf8(text).replace(u'\'', QStringLiteral("''")));
}

// FindWithDialog goes the whole way, from the menu command through the dialog to the selected
// item, while Walk calls FindInList on the document directly. Both start from the selection mark
// of the result list, so a test that wants a fresh search must set the mark back to -1 first.
// Boxes shown on the way gather in the recorder until it is cleared.
class Find : public ProgramFixture {
protected:
    // Connects to a database with the cells above and lists them: column 1 the cell,
    // column 2 a second text ("zebra" in item 6 only).
    void StartWithCells()
    {
        // The column n holds the index in kCells. Ordering by it makes the item number in the list
        // equal that index, which the expected item numbers in the tests rely on.
        QString sql = QStringLiteral("CREATE TABLE words (n INTEGER, cell TEXT, other TEXT);");
        // The arg calls run one after the other, and each fills the lowest place marker left in
        // the string. A cell that itself held text like %1 would therefore be changed by the last
        // call, so no cell may contain one.
        for (size_t i = 0; i < kCells.size(); ++i)
            sql += QStringLiteral("INSERT INTO words VALUES (%1, %2, '%3');")
                       .arg(i)
                       .arg(Quoted(kCells[i]))
                       .arg(i == 6 ? "zebra" : "");
        StartSqlite(sql);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test then
        // goes on with a list that is not filled.
        ASSERT_TRUE(view->m_bConnected) << Messages().toStdString();
        RunQuery("SELECT cell, other FROM words ORDER BY n");
        ASSERT_EQ(view->m_listResults->GetItemCount(), int(kCells.size()));
    }

    void RunQuery(const QString& sql)
    {
        view->m_editQuery->SetWindowText(sql);
        Click(IDC_RUN);
        // Drops whatever boxes the run brought, so that later checks of the recorder see only
        // those of the Find under test.
        recorder.Clear();
    }

    // The tests fill this by position, as in {"zebra", false, false, 1}, so the order of the
    // fields matters. New fields belong at the end, with a default.
    struct Ask {
        QString text;
        bool up = false;
        bool wholeWord = false;
        int column = 0;  // chosen with the arrow keys in the column list
        bool upByToggle = false;  // Up chosen through its accessible Toggle action
    };

    // Find through its dialog, answered as a user would; the item selected afterwards
    // (-1 when none).
    int FindWithDialog(const Ask& ask)
    {
        CDialogAnswerer answerer;
        // The answer is queued before the command is triggered, because the dialog is open and
        // answered while Trigger runs. SelectedItem is read only after that, when the search is
        // over.
        answerer.answers += [ask](CDialog& dialog) {
            auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CFindDialog::IDC_FIND_TEXT));
            auto* combo = qobject_cast<CComboBox*>(dialog.GetDlgItem(CFindDialog::IDC_COLUMN));
            auto* whole = qobject_cast<QCheckBox*>(dialog.GetDlgItem(CFindDialog::IDC_WHOLE_WORD));
            auto* up = qobject_cast<QRadioButton*>(dialog.GetDlgItem(CFindDialog::IDC_UP));
            ASSERT_TRUE(edit != nullptr && combo != nullptr && whole != nullptr && up != nullptr);
            edit->setText(ask.text);
            // The column list starts at its first entry, so the number of key presses equals the
            // zero-based column: one press for column 1, whose entry reads "2".
            for (int i = 0; i < ask.column; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
            whole->setChecked(ask.wholeWord);
            if (ask.up)
                up->click();
            if (ask.upByToggle) {
                // What a screen reader or voice control does: toggle(), no click.
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(up);
                ASSERT_TRUE(accessible != nullptr && accessible->actionInterface() != nullptr);
                accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
                ASSERT_TRUE(up->isChecked());
            }
            qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
        };
        Trigger(ID_EDIT_FIND);
        // Exactly one dialog must have opened. An empty list would mean that the command did
        // nothing, and the item returned below would be left over from before.
        EXPECT_EQ(answerer.opened, QList<UINT>{140});
        return SelectedItem();
    }

    // Goes on to the end of the list after a hit, so that a Find which leaves the former item
    // selected is reported. The selection is separate from the selection mark: after a Find
    // without a match this still returns the item selected earlier.
    int SelectedItem() const
    {
        const CListCtrl& list = *view->m_listResults;
        int selected = -1;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            if (list.GetItemState(i, LVIS_SELECTED) != 0) {
                EXPECT_EQ(selected, -1) << "more than one item selected";
                selected = i;
            }
        }
        return selected;
    }

    // The items FindInList finds one after the other, as repeated Finds do, from no
    // selection mark; then the box that ends the walk.
    std::vector<int> Walk(const QString& text, int direction, bool wholeWord, int column = 0)
    {
        // The walk begins at whatever mark the caller left. Direction 0 searches down and 1
        // searches up.
        CListCtrl* list = view->m_listResults;
        std::vector<int> found;
        // The limit is well above the 21 cells, so a search that wraps round or finds the same
        // item again ends here instead of hanging. It then ends without a box, and the check below
        // fails.
        for (int guard = 0; guard < 50; ++guard) {
            const int item = doc->FindInList(text, direction, column, wholeWord, list);
            if (item == -1)
                break;
            found.push_back(item);
            // The next call searches on from the mark, so it has to be moved to the item just
            // found.
            list->SetSelectionMark(item);
        }
        // Expects this one box and no other, so the recorder must be empty when the walk starts.
        // Clearing it afterwards lets a test walk again.
        EXPECT_EQ(BoxTexts(), QStringList{"Search Text Was Not Found"});
        recorder.Clear();
        return found;
    }

    QString LastFind() const { return app->GetProfileString("Settings", "LastFind"); }
};

// The found items are the complete walk in order, so a case fails on a missing match as well as on
// one too many.
struct SearchCase {
    const char* name;
    const char* text;
    bool wholeWord;
    std::vector<int> found;  // downward from no selection mark
};

// Item 0 holds both "abc" and "cat" but is in none of the results, since a downward search from
// mark -1 begins at item 1.
TEST_F(Find, TheSearchRules)
{
    StartWithCells();
    // For "cat" as a whole word, "CATS" (5) and "BOBCAT" (6) drop out, and so does "CAT," (7),
    // because a comma does not end a word; only a blank or the end of the text does. "naïve CAT"
    // (14) stays. In the Greek case the final ς of the key has to match the capital Σ of the cell,
    // which takes more than lowering ASCII letters.
    const SearchCase cases[] = {
        {"CaseIgnored", "abc", false, {8, 9, 10}},
        {"AnywhereInTheText", "cat", false, {1, 2, 3, 4, 5, 6, 7, 14}},
        {"WholeWordsDelimitedByBlanksOnly", "cat", true, {1, 2, 3, 4, 14}},
        {"UpperCaseKeyWholeWord", "CAT FOOD", true, {2, 3}},
        {"TrailingBlankKept", "abc ", false, {10}},
        {"TrailingBlankKeptWholeWord", "ABC ", true, {10}},
        {"AccentedLatin", "CAFé", false, {15}},
        {"GreekWithAccents", "σίσυφος", false, {11}},
        {"CyrillicWholeWordAtTheEnd", "МИР", true, {12}},
        {"CyrillicWholeWordAtTheStart", "привет", true, {12}},
        {"InnerBlanks", "e  T", false, {13}},
        {"Cjk", "タワー", false, {16}},
        {"CjkWholeWord", "日本", true, {16}},
        {"CjkPartOfAWord", "東京", true, {}},
        {"ArabicWholeWordAtTheEnd", "بالعالم", true, {17}},
        {"ArabicInsideAWord", "حب", false, {17}},
        {"HebrewWholeWordAtTheStart", "שלום", true, {18}},
        {"DevanagariWithItsSigns", "नमस्ते", true, {19}},
        {"DevanagariWithoutItsSigns", "नमस", true, {}},
        {"EmojiWholeWord", "\U0001F600", true, {20}},
        {"MathematicalLetter", "now \U0001D4B3", false, {20}},
        {"NotThere", "dog", false, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The walk before left the mark on its last match. Without the reset, "cat" after "abc"
        // would start from item 10 and find only item 14.
        view->m_listResults->SetSelectionMark(-1);
        EXPECT_EQ(Walk(QString::fromUtf8(c.text), 0, c.wholeWord), c.found);
    }
}

// Every script shows in the list as the database holds it.
TEST_F(Find, CellsInEveryScriptAreListedAsStored)
{
    StartWithCells();
    const QStringList rows = ResultRows();
    ASSERT_EQ(rows.size(), int(kCells.size()));
    // ResultRows separates the columns with '|', and section takes the part before the first one.
    // This works as long as no cell contains that character.
    for (size_t i = 0; i < kCells.size(); ++i)
        EXPECT_EQ(rows[int(i)].section(u'|', 0, 0), QString::fromUtf8(kCells[i])) << i;
}

// Going up, item 0 is reached, which a downward search without a mark passes over. That is why
// both walks here end in 0.
TEST_F(Find, UpwardFromTheLastItemReachesTheFirst)
{
    StartWithCells();
    view->m_listResults->SetSelectionMark(int(kCells.size()) - 1);
    EXPECT_EQ(Walk("abc", 1, false), (std::vector<int>{10, 9, 8, 0}));
    // The first walk ended with the mark on item 0, from where nothing would be left to search
    // upward.
    view->m_listResults->SetSelectionMark(int(kCells.size()) - 1);
    EXPECT_EQ(Walk("cat", 1, true), (std::vector<int>{14, 4, 3, 2, 1, 0}));
    // With no selection mark, up from the first item finds nothing.
    view->m_listResults->SetSelectionMark(-1);
    EXPECT_EQ(Walk("abc", 1, false), std::vector<int>{});
}

TEST_F(Find, AStaleSelectionMarkPastTheEndSearchesUpFromTheLastItem)
{
    StartWithCells();
    CListCtrl* list = view->m_listResults;
    // An empty text is in every cell: the first item examined is the one found, and it
    // is an item of the list.
    list->SetSelectionMark(500);
    // The mark of 500 lies far beyond the 21 items. The search has to begin at item 20, and not
    // count down through numbers that have no item.
    EXPECT_EQ(doc->FindInList("", 1, 0, FALSE, list), int(kCells.size()) - 1);
    list->SetSelectionMark(500);
    EXPECT_EQ(Walk("ABC", 1, false), (std::vector<int>{10, 9, 8, 0}));
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

TEST_F(Find, RepeatedFindsWalkTheMatchesAndStopAtTheLast)
{
    StartWithCells();
    EXPECT_EQ(FindWithDialog({"ABC"}), 8);
    // The command moves the mark along with the selection. The next Find depends on this: it goes
    // on from 8 to 9 instead of finding 8 again.
    EXPECT_EQ(view->m_listResults->GetSelectionMark(), 8);
    EXPECT_EQ(FindWithDialog({"ABC"}), 9);
    EXPECT_EQ(FindWithDialog({"ABC"}), 10);
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();

    // No wrap: the first item is not found again, and the selection stays.
    EXPECT_EQ(FindWithDialog({"ABC"}), 10);
    ASSERT_EQ(BoxTexts(), QStringList{"Search Text Was Not Found"});
    EXPECT_EQ(recorder.boxes[0].caption, "Search Results");
    EXPECT_EQ(recorder.boxes[0].icon, UINT(MB_ICONINFORMATION));
    // The box is shown without an owner window.
    EXPECT_EQ(recorder.boxes[0].owner, nullptr);
    recorder.Clear();

    // Up walks back, down to the first item.
    EXPECT_EQ(FindWithDialog({"abc", true}), 9);
    EXPECT_EQ(FindWithDialog({"abc", true}), 8);
    EXPECT_EQ(FindWithDialog({"abc", true}), 0);
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

// Up checked through the accessibility bus's Toggle action searches up, as a click does.
TEST_F(Find, UpChosenThroughItsToggleActionSearchesUp)
{
    StartWithCells();
    view->m_listResults->SetSelectionMark(int(kCells.size()) - 1);
    Ask ask{"abc"};
    ask.upByToggle = true;
    // From the last item an upward search finds 10 first. Had the toggle not reached the dialog's
    // direction, the search would have gone down from item 20, found nothing and shown a box.
    EXPECT_EQ(FindWithDialog(ask), 10);
    EXPECT_EQ(FindWithDialog(ask), 9);
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

TEST_F(Find, TheDialogPassesWholeWordTrailingBlanksAndTheColumn)
{
    StartWithCells();
    EXPECT_EQ(FindWithDialog({"cat", false, true}), 1);
    EXPECT_EQ(FindWithDialog({"cat", false, true}), 2);
    view->m_listResults->SetSelectionMark(-1);
    // If the trailing blank were lost on the way from the dialog, the search would stop at item 8,
    // "abc", instead of item 10, "aBc ".
    EXPECT_EQ(FindWithDialog({"abc "}), 10);

    // "zebra" is in the second column only.
    view->m_listResults->SetSelectionMark(-1);
    // The 10 is no match but the item still selected from the Find before. Setting the mark to -1
    // does not clear the selection, and the failed search leaves it alone.
    EXPECT_EQ(FindWithDialog({"zebra"}), 10);
    EXPECT_EQ(BoxTexts(), QStringList{"Search Text Was Not Found"});
    recorder.Clear();
    EXPECT_EQ(FindWithDialog({"zebra", false, false, 1}), 6);
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

// Typed into the dialog, remembered in the profile and offered again as it was typed.
TEST_F(Find, ATextInAnyScriptIsFoundThroughTheDialogAndRemembered)
{
    StartWithCells();
    const std::pair<const char*, int> keys[] = {{"שלום", 18}, {"日本", 16}, {"\U0001F600", 20}, {"नमस्ते", 19}};
    for (const auto& [text, item] : keys) {
        SCOPED_TRACE(text);
        view->m_listResults->SetSelectionMark(-1);
        EXPECT_EQ(FindWithDialog({QString::fromUtf8(text), false, true}), item);
        EXPECT_EQ(LastFind(), QString::fromUtf8(text));
        CDialogAnswerer answerer;
        QString offered;
        // Opens Find a second time only to read the text it offers, then cancels, so that no
        // further search moves the selection.
        answerer.answers += [&](CDialog& dialog) {
            offered = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CFindDialog::IDC_FIND_TEXT))->text();
            dialog.EndDialog(IDCANCEL);
        };
        Trigger(ID_EDIT_FIND);
        EXPECT_EQ(offered, QString::fromUtf8(text));
    }
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

TEST_F(Find, TheFoundItemIsScrolledIntoView)
{
    QString sql = QStringLiteral(
        "CREATE TABLE t (n INTEGER, cell TEXT);"
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 400)"
        " INSERT INTO t SELECT i, CASE i WHEN 390 THEN 'needle' ELSE 'hay' END FROM c;");
    StartSqlite(sql);
    RunQuery("SELECT cell FROM t ORDER BY n");
    CListCtrl* list = view->m_listResults;
    ASSERT_EQ(list->GetItemCount(), 400);
    const QRect area = list->viewport()->rect();
    // The row must be out of view at the start, or the check after the Find would prove nothing.
    // Row 390 of the query is item 389, as items count from zero.
    ASSERT_FALSE(area.contains(list->visualRect(list->Model()->index(389, 0))));

    EXPECT_EQ(FindWithDialog({"NEEDLE"}), 389);
    // The rectangle is relative to the viewport, so it has to be asked for again after scrolling.
    // Only top and bottom are compared, since the width of the row does not matter here.
    const QRect row = list->visualRect(list->Model()->index(389, 0));
    EXPECT_TRUE(area.top() <= row.top() && row.bottom() <= area.bottom()) << row.top() << " " << area.height();
}

TEST_F(Find, LastFindIsRememberedBeforeTheSearch)
{
    StartWithCells();
    QString remembered;
    // Runs while the "not found" box is up and reads the profile at that moment. Had the text been
    // stored only after the search, remembered would still be empty.
    recorder.answer = [&](const MessageBoxRecord&) {
        remembered = LastFind();
        return IDOK;
    };
    FindWithDialog({"dog"});
    EXPECT_EQ(BoxTexts(), QStringList{"Search Text Was Not Found"});
    EXPECT_EQ(remembered, "dog");
    EXPECT_EQ(LastFind(), "dog");
}

TEST_F(Find, TheDialogStartsWithTheRememberedTextAndOneEntryPerColumn)
{
    StartWithCells();
    app->WriteProfileString("Settings", "LastFind", "big cat");
    CDialogAnswerer answerer;
    QStringList seen;
    answerer.answers += [&](CDialog& dialog) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CFindDialog::IDC_FIND_TEXT));
        auto* combo = qobject_cast<CComboBox*>(dialog.GetDlgItem(CFindDialog::IDC_COLUMN));
        auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK));
        auto* down = qobject_cast<QRadioButton*>(dialog.GetDlgItem(CFindDialog::IDC_DOWN));
        auto* whole = qobject_cast<QCheckBox*>(dialog.GetDlgItem(CFindDialog::IDC_WHOLE_WORD));
        ASSERT_TRUE(edit && combo && ok && down && whole);
        // Collects title, text, selected text, column entries and current entry in one list,
        // compared after the dialog has closed. The text appears twice in the expected list
        // because the dialog opens with all of it selected.
        seen << dialog.windowTitle() << edit->text() << edit->selectedText();
        for (int i = 0; i < combo->count(); ++i)
            seen << combo->itemText(i);
        seen << QString::number(combo->currentIndex());
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(down->isChecked());
        EXPECT_FALSE(whole->isChecked());
        EXPECT_EQ(dialog.focusWidget(), edit);
        // OK follows the text without its blanks.
        edit->setText("   ");
        EXPECT_FALSE(ok->isEnabled());
        edit->setText("  x ");
        EXPECT_TRUE(ok->isEnabled());
        edit->setText("");
        EXPECT_FALSE(ok->isEnabled());
        dialog.EndDialog(IDCANCEL);
    };
    Trigger(ID_EDIT_FIND);
    EXPECT_EQ(seen, QStringList({"Find", "big cat", "big cat", "1", "2", "0"}));
    // Cancelled: nothing remembered, nothing selected.
    EXPECT_EQ(LastFind(), "big cat");
    EXPECT_EQ(SelectedItem(), -1);
}

// A remembered text of two blanks leaves OK enabled at the start, although typing only blanks
// turns it off. The starting state looks at whether the stored text is empty, without trimming it.
TEST_F(Find, OkStartsAsTheRememberedTextIsStored)
{
    StartWithCells();
    struct Start {
        const char* remembered;
        bool okEnabled;
    };
    for (const Start& start : {Start{"", false}, Start{"  ", true}}) {
        SCOPED_TRACE(start.remembered);
        app->WriteProfileString("Settings", "LastFind", start.remembered);
        CDialogAnswerer answerer;
        // Starts as the opposite of the expected value, so the test fails if the dialog never
        // opens and the answer never runs.
        bool enabled = !start.okEnabled;
        answerer.answers += [&](CDialog& dialog) {
            enabled = dialog.GetDlgItem(IDOK)->isEnabled();
            dialog.EndDialog(IDCANCEL);
        };
        Trigger(ID_EDIT_FIND);
        EXPECT_EQ(enabled, start.okEnabled);
    }
}

TEST_F(Find, ARememberedTextOfMoreThanTwentyCharactersIsRefusedAtOk)
{
    StartWithCells();
    app->WriteProfileString("Settings", "LastFind", "abcdefghijklmnopqrstuvwxy");
    CDialogAnswerer answerer;
    bool stillOpen = false;
    // The remembered text has 25 characters, five over the limit. This first click on OK is
    // refused with a box, the dialog stays open, and the second answer then finds it still visible
    // and cancels it.
    answerer.answers += [](CDialog& dialog) { qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click(); };
    answerer.answers += [&](CDialog& dialog) {
        stillOpen = dialog.isVisible();
        dialog.EndDialog(IDCANCEL);
    };
    Trigger(ID_EDIT_FIND);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(BoxTexts(), QStringList{"Enter no more than 20 characters."});
    EXPECT_EQ(SelectedItem(), -1);
}

TEST_F(Find, EnabledWithResultsOrInTheCatalogView)
{
    StartWithCells();
    EXPECT_TRUE(IsEnabled(ID_EDIT_FIND));
    // No row has a negative n, so the query succeeds with an empty list. An empty result turns
    // Find off just as having run nothing does, but in the catalog view the result list no longer
    // counts.
    RunQuery("SELECT cell FROM words WHERE n < 0");
    EXPECT_EQ(view->m_listResults->GetItemCount(), 0);
    EXPECT_FALSE(IsEnabled(ID_EDIT_FIND));
    Trigger(ID_SWITCH_VIEWS);
    ASSERT_FALSE(view->m_bQueryViewShown);
    EXPECT_TRUE(IsEnabled(ID_EDIT_FIND));
}

TEST_F(Find, DisabledBeforeAnyRun)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    EXPECT_EQ(view->m_listResults->GetItemCount(), 0);
    EXPECT_FALSE(IsEnabled(ID_EDIT_FIND));
}

TEST_F(Find, InTheCatalogViewItSearchesItsList)
{
    StartSqlite("CREATE TABLE alpha (a INTEGER); CREATE TABLE beta (b INTEGER); CREATE TABLE gamma (c INTEGER);");
    Trigger(ID_SWITCH_VIEWS);
    ASSERT_FALSE(view->m_bQueryViewShown);
    CListCtrl& list = TableList();
    int columns = -1;
    CDialogAnswerer answerer;
    answerer.answers += [&](CDialog& dialog) {
        columns = qobject_cast<CComboBox*>(dialog.GetDlgItem(CFindDialog::IDC_COLUMN))->count();
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(CFindDialog::IDC_FIND_TEXT))->setText("GAMMA");
        qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    };
    Trigger(ID_EDIT_FIND);
    EXPECT_EQ(columns, list.GetHeaderItemCount());
    const int mark = list.GetSelectionMark();
    // A search without a match would leave the mark at -1, which is no item to read the text or
    // state of, so the test stops here and shows the boxes.
    ASSERT_GE(mark, 0) << BoxTexts().join('|').toStdString();
    EXPECT_EQ(list.GetItemText(mark, 0), "gamma");
    EXPECT_NE(list.GetItemState(mark, LVIS_SELECTED), 0u);
    // The result list must be untouched: its mark is still -1, which shows that the search went to
    // the catalog's list alone.
    EXPECT_EQ(view->m_listResults->GetSelectionMark(), -1);
}

}  // namespace
