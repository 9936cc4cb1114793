// Swapping the two views and the document's catalog commands, in the started program.

#include "support/programfixture.h"

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "common/resource.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace {

// Both tables stay empty, since the tests read only the catalog. The three columns of orders
// become the three rows of the columns list.
const char kSql[] =
    "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL);"
    "CREATE TABLE orders (order_id INTEGER, customer INTEGER, total REAL);";

class ViewSwitching : public ProgramFixture {
protected:
    // The showing view has the first pane id, the other the second, and the flag says
    // which one shows.
    void ExpectShowing(CView* shown)
    {
        CView* hidden = shown == view ? static_cast<CView*>(tableView) : static_cast<CView*>(view);
        EXPECT_EQ(frame->GetActiveView(), shown);
        EXPECT_EQ(app->m_pHiddenView, hidden);
        EXPECT_EQ(shown->GetDlgCtrlID(), 59648u);
        EXPECT_EQ(hidden->GetDlgCtrlID(), 59649u);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(hidden->isVisible());
        // The flag is kept apart from the active view, so it is checked on its own: a swap that
        // changed the panes but not the flag would fail here.
        EXPECT_EQ(view->m_bQueryViewShown, shown == view ? TRUE : FALSE);
    }
};

TEST_F(ViewSwitching, SwitchViewsTwiceRestoresThePanes)
{
    StartSqlite(kSql);
    ExpectShowing(view);
    Trigger(ID_SWITCH_VIEWS);
    ExpectShowing(tableView);
    // Before any catalog command the tables list shows.
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_TABLES);
    // The list's contains compares whole strings, so the row has to match in full, the empty cells
    // after TABLE included.
    EXPECT_TRUE(Rows().contains("customers|TABLE|||")) << Rows().join(", ").toStdString();
    Trigger(ID_SWITCH_VIEWS);
    ExpectShowing(view);
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(ViewSwitching, QueryViewMenuItemGoesBack)
{
    StartSqlite(kSql);
    Click(int(ID_TABLES));
    ExpectShowing(tableView);
    Trigger(ID_VIEW_QUERYVIEW);
    ExpectShowing(view);
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_TABLES);
}

TEST_F(ViewSwitching, SwitchViewsAfterColumnsShowsTheColumnsAgain)
{
    StartSqlite(kSql);
    ChooseTable("orders");
    Click(int(ID_COLUMNS));
    ExpectShowing(tableView);
    const QStringList columns = Rows();
    // One row each for order_id, customer and total. ASSERT ends the test on a wrong count, before
    // columns[0] is read from a list that may be empty.
    ASSERT_EQ(columns.size(), 3);
    EXPECT_TRUE(columns[0].startsWith("order_id|")) << columns[0].toStdString();

    Trigger(ID_SWITCH_VIEWS);
    ExpectShowing(view);
    TableList().DeleteAllItems();  // the list is read afresh from the document's set
    Trigger(ID_SWITCH_VIEWS);
    ExpectShowing(tableView);
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_COLUMNS);
    // The list was emptied while hidden, so equal rows can only come from filling it again.
    EXPECT_EQ(Rows(), columns);
}

TEST_F(ViewSwitching, CommandsAreEnabledByViewAndConnection)
{
    StartSqlite(kSql);
    // The connection is the same in both halves of this test, so only the change of view can turn
    // these two commands from disabled to enabled.
    EXPECT_FALSE(IsEnabled(ID_TABLES));
    EXPECT_FALSE(IsEnabled(ID_VIEW_QUERYVIEW));
    EXPECT_TRUE(IsEnabled(ID_SWITCH_VIEWS));
    Trigger(ID_SWITCH_VIEWS);
    EXPECT_TRUE(IsEnabled(ID_TABLES));
    EXPECT_TRUE(IsEnabled(ID_VIEW_QUERYVIEW));
    EXPECT_TRUE(IsEnabled(ID_SWITCH_VIEWS));

    // The View menu's item and the toolbar's button are these actions.
    QAction* queryView = frame->Action(ID_VIEW_QUERYVIEW);
    bool inMenu = false;
    // An action without a submenu returns null from menu(), so that is tested before its actions
    // are read. Pointers are compared, so another action with the same text would not count.
    for (QAction* top : frame->menuBar()->actions())
        inMenu = inMenu || (top->menu() != nullptr && top->menu()->actions().contains(queryView));
    EXPECT_TRUE(inMenu);
    ASSERT_NE(frame->m_toolBar, nullptr);
    EXPECT_TRUE(frame->m_toolBar->actions().contains(frame->Action(ID_SWITCH_VIEWS)));
}

TEST_F(ViewSwitching, NotConnectedNothingSwitches)
{
    Start("nowhere");  // no such data source
    ASSERT_FALSE(view->m_bConnected);
    EXPECT_FALSE(IsEnabled(ID_TABLES));
    EXPECT_FALSE(IsEnabled(ID_VIEW_QUERYVIEW));
    EXPECT_FALSE(IsEnabled(ID_SWITCH_VIEWS));
    // Drops whatever was recorded during the start, so the single box expected below comes from
    // the Tables command.
    recorder.Clear();

    // The Tables button is the form's, enabled or not: its command only says why.
    frame->SendCommand(ID_TABLES);
    ExpectShowing(view);
    ASSERT_EQ(BoxTexts(), QStringList({"Not Connected To A Database"}));
    EXPECT_EQ(recorder.boxes[0].icon, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(recorder.boxes[0].caption, "Orrelin");
}

TEST_F(ViewSwitching, WithoutTheSecondViewSwitchingIsDisabledAndDoesNothing)
{
    StartSqlite(kSql);
    // As after an automation start, where the second view is never made.
    app->m_pHiddenView = nullptr;
    EXPECT_FALSE(IsEnabled(ID_SWITCH_VIEWS));
    EXPECT_FALSE(IsEnabled(ID_VIEW_QUERYVIEW));
    // Sent straight to the frame although the action is disabled, so the command itself has to
    // cope with the null pointer.
    frame->SendCommand(ID_SWITCH_VIEWS);
    Click(int(ID_TABLES));
    // ExpectShowing does not fit here: it expects m_pHiddenView to be the other view, and that is
    // null now.
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(view->GetDlgCtrlID(), 59648u);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(tableView->isVisible());
    EXPECT_TRUE(view->m_bQueryViewShown);
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();
}

TEST_F(ViewSwitching, AfterTwoSwapsTheKeysTypeIntoTheQueryBox)
{
    StartSqlite(kSql);
    QApplication::setActiveWindow(frame);
    // Without a focused widget the checks and the key click below have nothing to work on, so the
    // test is skipped, not failed.
    if (QApplication::focusWidget() == nullptr)
        GTEST_SKIP() << "no keyboard focus on this platform";

    // At first the query box, the form's first control.
    Trigger(ID_SWITCH_VIEWS);
    Trigger(ID_SWITCH_VIEWS);
    EXPECT_EQ(QApplication::focusWidget(), view->m_editQuery);
    // The key goes to whichever widget has the focus, which shows where typing really lands. The
    // exact text "a" also requires the box to have been empty.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_EQ(view->m_editQuery->GetWindowText(), "a");
    EXPECT_TRUE(recorder.boxes.isEmpty()) << BoxTexts().join("|").toStdString();

    // The control that had the focus last gets it back.
    view->m_comboTables->setFocus();
    // The focus is on the tables combo now, so swaps that simply chose the form's first control
    // would fail the check below.
    Trigger(ID_SWITCH_VIEWS);
    Trigger(ID_SWITCH_VIEWS);
    EXPECT_EQ(QApplication::focusWidget(), view->m_comboTables);
}

TEST_F(ViewSwitching, StatisticsCommandShowsTheCurrentTablesIndexes)
{
    StartSqlite("CREATE TABLE customers (id INTEGER, name TEXT);"
                "CREATE UNIQUE INDEX customers_name ON customers (name);");
    // Set before the command is sent, since the command carries only an id and no table name.
    view->m_strTable = "customers";
    frame->SendCommand(ID_VIEW_STATISTICS);
    ExpectShowing(tableView);
    EXPECT_EQ(doc->m_nCatalogMode, CATALOG_STATISTICS);
    EXPECT_EQ(Headers(), QStringList({"TableName", "Type", "Qualifier", "Owner", "Filter Condition"}));
    EXPECT_FALSE(Rows().isEmpty());
}

}  // namespace
