// The history in the running program: every run kept with its outcome, the History dialog
// from the Edit menu and Ctrl+H, a statement found and used again as one undoable step,
// entries deleted and cleared, and the profile setting that turns it off.

#include "support/programfixture.h"

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "common/resource.h"
#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/winapp.h"
#include "history/historydialog.h"
#include "history/queryhistory.h"
#include "query/correlinview.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class HistoryProgram : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // The tests compare exact counts and row orders, so an entry left from an earlier run
        // would shift them.
        ASSERT_TRUE(History().Clear()) << History().LastError().toStdString();
    }

    static CQueryHistory& History() { return CQueryHistory::ForUser(); }

    // Goes through the query box and the Run button as a user would. Callers read the history
    // straight after it, so the entry has to be stored by the time the click returns, for a failed
    // statement too.
    void Run(const QString& sql)
    {
        view->m_editQuery->SetWindowText(sql);
        Click(IDC_RUN);
    }

    static QStringList Kept()
    {
        // An empty search matches every entry, and the result comes newest first.
        QStringList kept;
        for (const HistoryEntry& e : History().Search(QString()))
            kept << e.text;
        return kept;
    }

    static QStringList ListRows(const CHistoryDialog& dialog)
    {
        QStringList rows;
        const CListCtrl& list = *dialog.m_listEntries;
        // Column 3 shows the statement by its first line: one that starts "SELECT id,\r\n" is
        // listed as "SELECT id,".
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows << list.GetItemText(i, 3);
        return rows;
    }

    static void Choose(CHistoryDialog& dialog, int row)
    {
        // Setting a row's state does not drop rows chosen before, so the selection is emptied
        // first to leave just this row. A test that wants several rows adds the others with
        // SetItemState itself.
        dialog.m_listEntries->selectionModel()->clearSelection();
        dialog.m_listEntries->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    static void Press(CDialog& dialog, int id)
    {
        auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr);
        // A click on a disabled button does nothing, so without this check a wrong state would
        // pass silently. A failed ASSERT leaves this helper but not its caller.
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
};

TEST_F(HistoryProgram, EveryRunIsKeptWithItsDataSourceAndOutcome)
{
    StartSqlite("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);"
                "INSERT INTO t VALUES (3);");
    // Taken once the program is connected, to compare with what the entries recorded.
    const QString source = view->m_strDataSource;
    Run("SELECT a FROM t");
    Run("UPDATE t SET a = a + 1");
    // Matches no row, which must be kept as 0 affected and stay distinct from the -1 of a failed
    // statement.
    Run("DELETE FROM t WHERE a > 100");
    Run("SELECT nothing FROM missing");
    // The UPDATE turned 1, 2, 3 into 2, 3, 4, so exactly one row has a = 2. The line breaks check
    // that the text is kept as written.
    Run("SELECT a\r\nFROM t\r\nWHERE a = 2");

    const QList<HistoryEntry> kept = History().Search(QString());
    ASSERT_EQ(kept.size(), 5);
    struct Expected {
        const char* text;
        HistoryOutcome outcome;
    };
    // Newest first, the reverse of the runs above. The number beside the outcome counts rows
    // fetched or affected.
    const Expected expected[] = {
        {"SELECT a\r\nFROM t\r\nWHERE a = 2", {HistoryOutcome::Rows, 1}},
        {"SELECT nothing FROM missing", {HistoryOutcome::Failed, -1}},
        {"DELETE FROM t WHERE a > 100", {HistoryOutcome::RowsAffected, 0}},
        {"UPDATE t SET a = a + 1", {HistoryOutcome::RowsAffected, 3}},
        {"SELECT a FROM t", {HistoryOutcome::Rows, 3}},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(History().Text(kept[i].id), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(kept[i].outcome, expected[i].outcome);
        EXPECT_EQ(kept[i].dataSource, source);
        EXPECT_GE(kept[i].durationMs, 0);
        // Five minutes leave room for a slow machine, yet a time stored in the wrong zone, off by
        // an hour or 3600 seconds, would still fail.
        EXPECT_LE(qAbs(kept[i].ranAt.secsTo(QDateTime::currentDateTime())), 300);
    }
}

TEST_F(HistoryProgram, TheProfileSettingTurnsItOff)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    // The last value shows that spaces around the word and its case do not matter. The setting is
    // changed while the program runs, so it has to take effect on the next run without a restart.
    for (const char* off : {"0", "false", " Off "}) {
        app->WriteProfileString("Settings", "KeepHistory", off);
        Run("SELECT 'not kept' FROM t");
        EXPECT_EQ(History().Count(), 0) << off;
    }
    app->WriteProfileString("Settings", "KeepHistory", "1");
    Run("SELECT 'kept' FROM t");
    // The list holds this one statement, so none of the earlier runs was stored late.
    EXPECT_EQ(Kept(), QStringList{"SELECT 'kept' FROM t"});
}

TEST_F(HistoryProgram, AStatementFoundAgainIsUsedAsOneUndoableStep)
{
    StartSqlite("CREATE TABLE orders (id INTEGER, total INTEGER); CREATE TABLE customers (name TEXT);");
    Run("SELECT name FROM customers");
    Run("SELECT id,\r\n       total\r\nFROM orders\r\nWHERE total > 10");
    Run("SELECT count(*) FROM orders");
    ASSERT_EQ(History().Count(), 3);
    CRichEditCtrl* box = view->m_editQuery;
    box->SetWindowText(QString());
    box->setFocus();
    // Real key presses leave an undo step behind, the state that the undo further down has to come
    // back to.
    QTest::keyClicks(box, "typed");
    ASSERT_EQ(box->GetWindowText(), "typed");

    CDialogAnswerer answerer;
    QStringList listedAll;
    QStringList listedFound;
    QString shownText;
    // The answer runs while the dialog is open, inside the Trigger call below. What it sees is
    // copied to the outer variables and compared after the dialog has closed.
    answerer.answers += [&](CDialog& d) {
        auto& dialog = dynamic_cast<CHistoryDialog&>(d);
        listedAll = ListRows(dialog);
        // Typed as a user types: the list narrows with every key.
        QTest::keyClicks(dialog.m_editSearch, "ORDERS total");
        // The words are matched separately, in any order and case: the statement has "total"
        // before "orders". The count statement lacks "total" and the customers one lacks both, so
        // one row stays.
        listedFound = ListRows(dialog);
        ASSERT_EQ(listedFound.size(), 1);
        // The remaining row is shown in full without a click on it, so narrowing the list also
        // chooses a row.
        shownText = dialog.m_editText->GetWindowText();
        Press(dialog, IDOK);
    };
    ASSERT_TRUE(IsEnabled(ID_EDIT_HISTORY));
    Trigger(ID_EDIT_HISTORY);
    EXPECT_EQ(answerer.opened, QList<UINT>{150});
    EXPECT_EQ(answerer.captions, QList<QString>{"History"});
    EXPECT_EQ(listedAll, (QStringList{"SELECT count(*) FROM orders", "SELECT id,", "SELECT name FROM customers"}));
    EXPECT_EQ(listedFound, QStringList{"SELECT id,"});
    EXPECT_EQ(shownText, "SELECT id,\r\n       total\r\nFROM orders\r\nWHERE total > 10");

    EXPECT_EQ(box->GetWindowText(), "SELECT id,\r\n       total\r\nFROM orders\r\nWHERE total > 10");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(view->m_btnRun->isEnabled());
    // One step back gives what was typed before.
    Trigger(ID_EDIT_UNDO);
    // Had the text been replaced by a deletion and an insertion as separate steps, one undo would
    // leave an empty box here.
    EXPECT_EQ(box->GetWindowText(), "typed");

    // Used again and run: it is the newest entry now.
    answerer.answers += [&](CDialog& d) {
        auto& dialog = dynamic_cast<CHistoryDialog&>(d);
        dialog.m_editSearch->setText("count");
        Press(dialog, IDOK);
    };
    Trigger(ID_EDIT_HISTORY);
    ASSERT_EQ(box->GetWindowText(), "SELECT count(*) FROM orders");
    Click(IDC_RUN);
    EXPECT_EQ(Kept().constFirst(), "SELECT count(*) FROM orders");
    // Running a statement again adds an entry instead of moving the old one up, so three become
    // four.
    EXPECT_EQ(History().Count(), 4);
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join('|').toStdString();
}

TEST_F(HistoryProgram, CloseLeavesTheQueryBoxAsItWas)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    Run("SELECT a FROM t");
    view->m_editQuery->SetWindowText("mine");
    CDialogAnswerer answerer;
    // Leaves by the cancel button although an entry could be used, so the text must stay "mine".
    answerer.answers += [&](CDialog& dialog) { Press(dialog, IDCANCEL); };
    Trigger(ID_EDIT_HISTORY);
    EXPECT_EQ(answerer.opened, QList<UINT>{150});
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "mine");
}

TEST_F(HistoryProgram, CtrlHOpensIt)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    QApplication::setActiveWindow(frame);
    view->m_editQuery->setFocus();
    // Some platforms give a test window no keyboard focus, and the shortcut could not be judged
    // there.
    if (QApplication::focusWidget() != view->m_editQuery)
        GTEST_SKIP() << "no keyboard focus on this platform";
    CDialogAnswerer answerer;
    // Sent to the query box, which has to let the key become a command before treating it as
    // input.
    QTest::keyClick(view->m_editQuery, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(answerer.opened, QList<UINT>{150});
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "");  // the key is no text
}

TEST_F(HistoryProgram, DeleteRemovesTheChosenEntriesAndClearAllAsksFirst)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    for (const char* sql : {"SELECT 1", "SELECT 2", "SELECT 3", "SELECT 4"})
        Run(sql);
    CDialogAnswerer answerer;
    QStringList afterDelete;
    QStringList afterRefusedClear;
    QStringList afterClear;
    bool clearEnabledAtEnd = true;
    answerer.answers += [&](CDialog& d) {
        auto& dialog = dynamic_cast<CHistoryDialog&>(d);
        // Two chosen together, then one more: the one after them is chosen in their place.
        Choose(dialog, 1);
        // Rows are newest first, so 1 and 2 are "SELECT 3" and "SELECT 2". This call adds row 2 to
        // the selection and leaves the focus on row 1.
        dialog.m_listEntries->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_FALSE(dialog.m_btnUse->isEnabled());  // Use takes one
        Press(dialog, CHistoryDialog::IDC_DELETE);
        afterDelete = ListRows(dialog);
        EXPECT_EQ(dialog.m_editText->GetWindowText(), "SELECT 1");
        // Set after the Delete above, which asks nothing: the two boxes counted at the end both
        // come from Clear All, refused first and then accepted.
        recorder.answers = {IDNO};
        Press(dialog, CHistoryDialog::IDC_CLEAR_ALL);
        afterRefusedClear = ListRows(dialog);
        recorder.answers = {IDYES};
        Press(dialog, CHistoryDialog::IDC_CLEAR_ALL);
        afterClear = ListRows(dialog);
        // With the list empty there is nothing left to clear, use or delete, so all three buttons
        // must be off.
        clearEnabledAtEnd = dialog.m_btnClearAll->isEnabled();
        EXPECT_FALSE(dialog.m_btnUse->isEnabled());
        EXPECT_FALSE(dialog.m_btnDelete->isEnabled());
        Press(dialog, IDCANCEL);
    };
    Trigger(ID_EDIT_HISTORY);
    EXPECT_EQ(afterDelete, (QStringList{"SELECT 4", "SELECT 1"}));
    EXPECT_EQ(afterRefusedClear, afterDelete);
    EXPECT_TRUE(afterClear.isEmpty());
    EXPECT_FALSE(clearEnabledAtEnd);
    EXPECT_EQ(History().Count(), 0);
    ASSERT_EQ(recorder.boxes.size(), 2);
    EXPECT_EQ(recorder.boxes[0].text, "Remove every statement from the history?");
    EXPECT_EQ(recorder.boxes[1].text, "Remove every statement from the history?");
}

TEST_F(HistoryProgram, TheEditMenuItemADoubleClickAndTheDeleteKey)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    for (const char* sql : {"SELECT 1", "SELECT 2", "SELECT 3"})
        Run(sql);
    QAction* item = nullptr;
    for (QAction* popup : frame->menuBar()->actions()) {
        // The item is looked up by its visible text, so this also checks that it sits in the Edit
        // menu and shows its shortcut.
        if (popup->text() != "&Edit")
            continue;
        for (QAction* a : popup->menu()->actions()) {
            if (a->text() == "&History...\tCtrl+H")
                item = a;
        }
    }
    ASSERT_NE(item, nullptr);
    CDialogAnswerer answerer;
    QStringList afterKey;
    answerer.answers += [&](CDialog& d) {
        auto& dialog = dynamic_cast<CHistoryDialog&>(d);
        CListCtrl* list = dialog.m_listEntries;
        Choose(dialog, 0);
        // Row 0 is the newest, "SELECT 3"; the key removes it without the Delete button.
        QTest::keyClick(list, Qt::Key_Delete);
        afterKey = ListRows(dialog);
        // The row now first ("SELECT 2") is used by a double click on it.
        const QRect cell = list->visualRect(list->model()->index(0, 3));
        // Mouse events go to the viewport, since visualRect gives its coordinates relative to that
        // and not to the list's frame.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // Brings the menu items' enabled state up to date before it is checked.
    frame->UpdateCommandUI();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(answerer.opened, QList<UINT>{150});
    EXPECT_EQ(afterKey, (QStringList{"SELECT 2", "SELECT 1"}));
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "SELECT 2");
    // No button is pressed in this answer, so the double click itself has to close the dialog.
    EXPECT_EQ(answerer.unanswered, 0);
}

TEST_F(HistoryProgram, TheCommandWaitsForTheQueryView)
{
    StartSqlite("CREATE TABLE t (a INTEGER);");
    EXPECT_TRUE(IsEnabled(ID_EDIT_HISTORY));
    // Switching away from the query view turns the command off; the second switch returns to it
    // and must turn the command on again.
    Trigger(ID_SWITCH_VIEWS);
    EXPECT_FALSE(IsEnabled(ID_EDIT_HISTORY));
    Trigger(ID_SWITCH_VIEWS);
    EXPECT_TRUE(IsEnabled(ID_EDIT_HISTORY));
}

}  // namespace
