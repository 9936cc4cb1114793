/*
 * Tests how a frame routes command ids and keeps its actions enabled, disabled and checked. The
 * fixture wires an app, a document, a frame and a view together; a test maps command or update
 * handlers on them, then sends a command, triggers an action or runs an update pass, and checks
 * what happened. Handlers reach the test's own state by reference, so flipping a local flag
 * between two passes changes what the next pass reports. Message boxes land in the recorder
 * instead of on the screen. The last tests turn to the message pane, the pane layout and the
 * active view.
 */
#include "framework/docviewkit.h"

#include "framework/messageservice.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

#include <sql.h>

namespace {

// Bit flags, so one int can name several targets: 5 is the view and the frame together.
enum Target { kView = 1, kDoc = 2, kFrame = 4, kApp = 8 };

// Builds the whole command route before each test and takes it down afterwards. The tests rely on
// the view being attached to the document and active in the frame when SetUp ends.
class CmdRoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<KitApp>();
        doc = std::make_unique<KitDoc>();
        frame = new KitFrame;
        // A failed ASSERT only leaves SetUp; GoogleTest then skips the test body but still runs
        // TearDown, which copes with members that are still null.
        ASSERT_TRUE(frame->LoadFrame(128));
        view = new KitView;
        CCreateContext context;
        context.m_pCurrentDoc = doc.get();
        // The context carries the document to the view during creation, and the first pane id is
        // what makes this view fill the client area in RecalcLayout.
        ASSERT_TRUE(view->Create(QString(), WS_CHILD | WS_VISIBLE, QRect(), frame, AFX_IDW_PANE_FIRST, &context));
        // Comes last because the view must already exist in the frame.
        frame->InitialUpdateFrame(doc.get(), FALSE);
    }
    void TearDown() override
    {
        // The frame goes first, while the document and the app that its view and routing refer to
        // still exist. The view is not deleted here, since it was created as a child of the frame.
        delete frame;
        doc.reset();
        app.reset();
    }

    // Gives each target in `targets` a command handler for `id` that records its name.
    void MapCommandAt(int targets, UINT id)
    {
        // Separate ifs rather than an else chain: several targets may hold a handler for the same
        // id, which is what makes the route order visible in hits.
        if (targets & kView)
            view->MapCommand(id, [this] { hits.append(QStringLiteral("view")); });
        if (targets & kDoc)
            doc->MapCommand(id, [this] { hits.append(QStringLiteral("doc")); });
        if (targets & kFrame)
            frame->MapCommand(id, [this] { hits.append(QStringLiteral("frame")); });
        if (targets & kApp)
            app->MapCommand(id, [this] { hits.append(QStringLiteral("app")); });
    }

    // Declared first, so it is in place before the other members and outlives them.
    CMessageRecorder recorder;
    std::unique_ptr<KitApp> app;
    std::unique_ptr<KitDoc> doc;
    KitFrame* frame = nullptr;
    // Not owned by the fixture. A test that deletes the view itself must not use this pointer
    // afterwards.
    KitView* view = nullptr;
    QStringList hits;
};

TEST_F(CmdRoutingTest, TheFirstTargetInRouteOrderRunsTheCommand)
{
    // Every combination of handling targets: view, then document, then frame, then app.
    for (int targets = 0; targets < 16; ++targets) {
        // Handlers of earlier rounds stay mapped, so each combination needs an id of its own. With
        // a shared id, the view handler from round 1 would answer in round 2 as well.
        const UINT id = 40000 + UINT(targets);
        MapCommandAt(targets, id);
        hits.clear();
        const BOOL handled = frame->SendCommand(id);
        SCOPED_TRACE(targets);
        if (targets == 0) {
            EXPECT_FALSE(handled);
            EXPECT_TRUE(hits.isEmpty());
            continue;
        }
        EXPECT_TRUE(handled);
        // Picks the first set bit in route order: targets 6 is document plus frame, so "doc" is
        // expected.
        const QString expected = (targets & kView)    ? QStringLiteral("view")
                                 : (targets & kDoc)   ? QStringLiteral("doc")
                                 : (targets & kFrame) ? QStringLiteral("frame")
                                                      : QStringLiteral("app");
        // Comparing the whole list also proves that no later target ran the command too.
        EXPECT_EQ(hits, QStringList{expected});
    }
}

TEST_F(CmdRoutingTest, AViewWithoutDocumentRoutesToFrameAndApp)
{
    // The document gets a handler as well, so that "app" as the only hit shows the document has
    // really left the route.
    MapCommandAt(kDoc | kApp, 40100);
    doc.reset();  // the view forgets the destroyed document
    EXPECT_EQ(view->GetDocument(), nullptr);
    EXPECT_TRUE(frame->SendCommand(40100));
    EXPECT_EQ(hits, QStringList{QStringLiteral("app")});
}

// One row for the update pass: who can run the command, who has an update handler, what that
// handler says, and the resulting state of the action.
struct EnableCase {
    const char* name;
    int commandAt;   // targets with a command handler
    int updateAt;    // the target with an update handler (0: none)
    int updateSays;  // 1 enable, 0 disable, -1 leaves the state alone
    bool enabled;
};

// Adds the parameter to the routing fixture, so each row starts with fresh targets and one fixed
// id is enough.
class EnableTest : public CmdRoutingTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableTest, TheUpdatePassEnablesAsTheRouteDecides)
{
    const EnableCase& c = GetParam();
    const UINT id = 41000;
    MapCommandAt(c.commandAt, id);
    auto update = [&c](CCmdUI* ui) {
        // With -1 the handler runs but never calls Enable, which leaves the decision to whether a
        // command handler exists.
        if (c.updateSays >= 0)
            ui->Enable(c.updateSays == 1);
    };
    // Compared for equality, not as a bit mask, because at most one target gets the update
    // handler.
    if (c.updateAt == kView)
        view->MapUpdate(id, update);
    if (c.updateAt == kDoc)
        doc->MapUpdate(id, update);
    if (c.updateAt == kFrame)
        frame->MapUpdate(id, update);
    if (c.updateAt == kApp)
        app->MapUpdate(id, update);
    QAction* action = frame->Action(id);
    // Starts from the opposite of the expected state, so a pass that does nothing fails the test.
    action->setEnabled(!c.enabled);
    frame->UpdateCommandUI();
    EXPECT_EQ(action->isEnabled(), c.enabled);
}

// The nearest target on the route decides. A document update beats a command at the app, but a
// command at the view comes before a document update, so ViewCommandBeforeDocUpdate stays enabled
// although the document would disable it. A silent update gives way to the search for a command
// handler: enabled when the app has one, disabled when nobody has.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnableTest,
    ::testing::Values(EnableCase{"NoTarget", 0, 0, -1, false}, EnableCase{"CommandOnlyAtApp", kApp, 0, -1, true},
                      EnableCase{"CommandOnlyAtView", kView, 0, -1, true},
                      EnableCase{"DocUpdateDisablesAppCommand", kApp, kDoc, 0, false},
                      EnableCase{"FrameUpdateEnablesWithoutCommand", 0, kFrame, 1, true},
                      EnableCase{"ViewCommandBeforeDocUpdate", kView, kDoc, 0, true},
                      EnableCase{"SilentUpdateWithCommandFurtherOn", kApp, kView, -1, true},
                      EnableCase{"SilentUpdateWithoutCommand", 0, kDoc, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CmdRoutingTest, SetCheckMakesTheActionCheckable)
{
    bool checked = true;
    frame->MapUpdate(41100, [&](CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetCheck(checked ? 1 : 0);
    });
    QAction* action = frame->Action(41100);
    frame->UpdateCommandUI();
    EXPECT_TRUE(action->isCheckable());
    EXPECT_TRUE(action->isChecked());
    // The handler reads this variable by reference, so the next pass clears the check mark without
    // mapping anything again.
    checked = false;
    frame->UpdateCommandUI();
    EXPECT_FALSE(action->isChecked());
}

TEST_F(CmdRoutingTest, ADisabledCommandsShortcutDoesNothing)
{
    bool enabled = true;
    int runs = 0;
    doc->MapCommand(41200, [&] { ++runs; });
    doc->MapUpdate(41200, [&](CCmdUI* ui) { ui->Enable(enabled); });
    QAction* action = frame->Action(41200);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    frame->show();
    frame->activateWindow();
    // Qt delivers a shortcut only in the active window, so the key clicks below would prove
    // nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    QTest::keyClick(frame, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);

    enabled = false;
    frame->UpdateCommandUI();
    EXPECT_FALSE(action->isEnabled());
    QTest::keyClick(frame, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);

    // A state that changed since the last pass is asked again before the command runs.
    enabled = true;
    frame->UpdateCommandUI();
    enabled = false;
    // The action is still enabled from the pass above, so trigger() does fire; only the renewed
    // question keeps runs at 1.
    action->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(CmdRoutingTest, UpdatesRunWhenTheLoopWaitsAndBeforeAMenuOpens)
{
    bool enabled = true;
    doc->MapUpdate(41300, [&](CCmdUI* ui) { ui->Enable(enabled); });
    QAction* action = frame->Action(41300);
    EXPECT_TRUE(action->isEnabled());

    QMenu menu;
    menu.addAction(action);
    frame->ConnectMenuUpdates(&menu);
    enabled = false;
    // Emitted by hand, so the test needs no real popup and sees the pass that ConnectMenuUpdates
    // hooked to the signal.
    emit menu.aboutToShow();
    EXPECT_FALSE(action->isEnabled());

    frame->show();
    enabled = true;
    // No pass is requested here; the action can only become enabled through one the frame runs by
    // itself during the wait.
    EXPECT_TRUE(WaitUntil([action] { return action->isEnabled(); }));
}

TEST_F(CmdRoutingTest, APassDueWhileTheLoopSleepsStillComes)
{
    bool enabled = false;
    doc->MapUpdate(41310, [&](CCmdUI* ui) { ui->Enable(enabled); });
    QAction* action = frame->Action(41310);
    frame->show();
    frame->UpdateCommandUI();  // one just now: the next is due once the interval is over
    EXPECT_FALSE(action->isEnabled());
    enabled = true;
    // Nothing wakes this loop before it ends: the pass must come by itself.
    QEventLoop sleeping;
    // The 600 ms only end the loop. They must stay longer than the interval between passes, or the
    // loop would quit before the due pass.
    QTimer::singleShot(600, &sleeping, &QEventLoop::quit);
    sleeping.exec();
    EXPECT_TRUE(action->isEnabled());
}

TEST_F(CmdRoutingTest, BarCommandsToggleTheBarsWithCheckMarks)
{
    QAction* toolbarAction = frame->Action(ID_VIEW_TOOLBAR);
    QAction* statusAction = frame->Action(ID_VIEW_STATUS_BAR);
    frame->UpdateCommandUI();
    EXPECT_FALSE(toolbarAction->isEnabled());  // no bars yet
    EXPECT_FALSE(statusAction->isEnabled());

    QToolBar* toolbar = frame->addToolBar(QStringLiteral("Standard"));
    // statusBar() creates the bar on its first call, which is what gives the status bar command
    // something to toggle.
    QStatusBar* status = frame->statusBar();
    frame->UpdateCommandUI();
    EXPECT_TRUE(toolbarAction->isEnabled());
    EXPECT_TRUE(toolbarAction->isChecked());
    EXPECT_TRUE(statusAction->isChecked());

    EXPECT_TRUE(frame->SendCommand(ID_VIEW_TOOLBAR));
    // isHidden() rather than isVisible(): the frame is never shown here, so isVisible() would be
    // false in any case.
    EXPECT_TRUE(toolbar->isHidden());
    frame->UpdateCommandUI();
    EXPECT_FALSE(toolbarAction->isChecked());
    statusAction->trigger();
    EXPECT_TRUE(status->isHidden());
    frame->UpdateCommandUI();
    EXPECT_FALSE(statusAction->isChecked());
    toolbarAction->trigger();
    EXPECT_FALSE(toolbar->isHidden());
}

TEST_F(CmdRoutingTest, PaneKeysAreDisabledWithoutASplitter)
{
    QAction* next = frame->Action(ID_NEXT_PANE);
    QAction* previous = frame->Action(ID_PREV_PANE);
    frame->UpdateCommandUI();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(previous->isEnabled());
}

TEST_F(CmdRoutingTest, AStrayFrameworkExceptionIsReportedOnce)
{
    // The exception must not leave SendCommand: it ends as one recorded box with the full text,
    // and the command still counts as handled.
    doc->MapCommand(41400, [] { throw CDBException(SQL_ERROR, QStringLiteral("State:08S01,Native:0,Origin:[x]\nlost")); });
    EXPECT_TRUE(frame->SendCommand(41400));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.front().text, QStringLiteral("State:08S01,Native:0,Origin:[x]\nlost"));
}

TEST_F(CmdRoutingTest, TheMessagePaneShowsPromptsAndFallsBackToTheIdleText)
{
    EXPECT_TRUE(frame->GetMessageText().isEmpty());  // no status bar: nothing made
    // GetStatusBar only looks, whereas Qt's statusBar() below creates the bar. The order matters,
    // as the pane is expected to be absent first.
    EXPECT_EQ(frame->GetStatusBar(), nullptr);
    frame->statusBar();
    frame->SetMessageText(QString());
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("For Help, press F1"));
    frame->SetMessageText(QStringLiteral("Fetching rows: 10"));
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("Fetching rows: 10"));
    frame->SetMessageText(QString());
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("For Help, press F1"));
    // Actions carry their prompt and tooltip from the string table.
    QAction* find = frame->Action(32778);
    EXPECT_EQ(find->statusTip(), QStringLiteral("Find word(s) in List"));
    EXPECT_EQ(find->toolTip(), QStringLiteral("Find"));
}

TEST_F(CmdRoutingTest, TheFirstPaneCoversTheClientAreaAndOthersStayPut)
{
    frame->resize(800, 600);
    frame->show();
    auto* other = new KitView;
    CCreateContext context;
    context.m_pCurrentDoc = doc.get();
    // Created with the next pane id and without WS_VISIBLE, so the layout must neither resize nor
    // show it.
    ASSERT_TRUE(other->Create(QString(), WS_CHILD, QRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST + 1, &context));
    frame->RecalcLayout();
    EXPECT_EQ(view->geometry(), frame->PaneArea()->rect());
    EXPECT_EQ(other->geometry(), QRect(0, 0, 10, 10));
    EXPECT_FALSE(other->isVisible());

    // Swapping the pane ids swaps which view covers the area.
    view->SetDlgCtrlID(AFX_IDW_PANE_FIRST + 1);
    other->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
    other->show();
    view->hide();
    frame->RecalcLayout();
    EXPECT_EQ(other->geometry(), frame->PaneArea()->rect());
    ASSERT_FALSE(other->m_shows.isEmpty());
    EXPECT_TRUE(other->m_shows.back().shown);
    ASSERT_FALSE(view->m_shows.isEmpty());
    EXPECT_FALSE(view->m_shows.back().shown);
    EXPECT_EQ(view->m_shows.back().status, 0u);
}

TEST_F(CmdRoutingTest, AViewsOwnBoxIsOwnedByTheViewOnceItHasAWindow)
{
    view->MessageBox(QStringLiteral("Unhandled Error "));
    // Never given a window through Create, so its box has no owner.
    KitView loose;
    loose.MessageBox(QStringLiteral("x"), QStringLiteral("Caption"), MB_OKCANCEL);
    ASSERT_EQ(recorder.boxes.size(), 2);
    EXPECT_EQ(recorder.boxes[0].owner, view);
    // No caption was passed, so the application's name is used.
    EXPECT_EQ(recorder.boxes[0].caption, QStringLiteral("Orrelin"));
    EXPECT_EQ(recorder.boxes[0].icon, 0u);
    EXPECT_EQ(recorder.boxes[1].owner, nullptr);
    EXPECT_EQ(recorder.boxes[1].caption, QStringLiteral("Caption"));
}

TEST_F(CmdRoutingTest, DestroyingTheActiveViewClearsIt)
{
    ASSERT_EQ(frame->GetActiveView(), view);
    delete view;
    // Cleared at once, as the fixture member would otherwise point at the deleted view.
    view = nullptr;
    EXPECT_EQ(frame->GetActiveView(), nullptr);
    EXPECT_TRUE(doc->GetViews().isEmpty());
    // The route must still reach the frame when there is no active view to start from.
    MapCommandAt(kFrame, 41500);
    EXPECT_TRUE(frame->SendCommand(41500));
}

}  // namespace
