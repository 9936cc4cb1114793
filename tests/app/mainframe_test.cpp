/*
 * Builds the main frame without a document and compares its menus, toolbar, shortcuts, status bar,
 * size and help commands with tables and texts written out here. Each test has its own application
 * object, message recorder and frame. Command ids tie the parts together: the tables list them,
 * IdOf turns an action back into its id, and SendCommand runs a command by id. Check marks and
 * enabled states are read after UpdateCommandUI or after the menu's aboutToShow signal, which
 * bring them up to date.
 */
#include "app/correlinapp.h"
#include "app/helpwindow.h"
#include "app/lockindicators.h"
#include "app/mainframe.h"
#include "common/resource.h"
#include "app/splashwindow.h"
#include "framework/afxres.h"
#include "framework/messageservice.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>

#include <utility>
#include <vector>

namespace {

// A marker, not a command: it works because no command in kMenu has the id 1.
constexpr UINT kSubmenu = 1;

// One expected menu entry. The text is compared whole with QAction::text(), so it includes the &
// of the mnemonic and, after the tab, the shortcut as the menu shows it.
struct Row {
    UINT id;  // 0: separator; kSubmenu: a submenu of that title
    const char* text;
};

struct Popup {
    const char* title;
    std::vector<Row> rows;
};

// Lists visible entries from top to bottom, and the order is part of the test. There is a single
// "Recent File" row because no recent files have been loaded when the menu is compared.
const std::vector<Popup> kMenu = {
    {"&File", {{57600, "&New\tCtrl+N"}, {57601, "&Open...\tCtrl+O"}, {57603, "&Save\tCtrl+S"},
               {57604, "Save &As..."}, {32791, "Save &Query As..."}, {0, ""}, {57607, "&Print Query...\tCtrl+P"}, {57609, "Print Pre&view"},
               {57606, "P&rint Setup..."}, {0, ""}, {57616, "Recent File"}, {0, ""}, {57665, "E&xit"},
               {57612, "Mail"}}},
    {"&Edit", {{57643, "&Undo\tCtrl+Z"}, {0, ""}, {57635, "Cu&t\tCtrl+X"}, {57634, "&Copy\tCtrl+C"},
               {57637, "&Paste\tCtrl+V"}, {0, ""}, {32778, "Find...\tCtrl+F"},
               {32790, "&History...\tCtrl+H"}}},
    {"&View", {{59392, "&Toolbar"}, {59393, "&Status Bar"}, {32772, "&Query View..."},
               {32830, "Next Result\tCtrl+PgDown"}, {32831, "Previous Result\tCtrl+PgUp"}, {0, ""},
               {32810, "&Refresh Tables\tCtrl+R"}, {kSubmenu, "&Catalog"}}},
    {"&Help", {{57667, "&Help Topics"}, {0, ""}, {57664, "&About Orrelin..."}}},
};

// One pair for each binding, so an id can occur twice. The order within an id counts, because the
// lists are compared element by element: 57643 must have Alt+Backspace first and Ctrl+Z second.
const std::vector<std::pair<UINT, QKeySequence>> kAccelerators = {
    {57634, QKeySequence(Qt::CTRL | Qt::Key_C)},        {32778, QKeySequence(Qt::CTRL | Qt::Key_F)},
    {32790, QKeySequence(Qt::CTRL | Qt::Key_H)},
    {57600, QKeySequence(Qt::CTRL | Qt::Key_N)},        {57601, QKeySequence(Qt::CTRL | Qt::Key_O)},
    {57607, QKeySequence(Qt::CTRL | Qt::Key_P)},        {57603, QKeySequence(Qt::CTRL | Qt::Key_S)},
    {57637, QKeySequence(Qt::CTRL | Qt::Key_V)},        {57643, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
    {57635, QKeySequence(Qt::SHIFT | Qt::Key_Delete)},  {57670, QKeySequence(Qt::Key_F1)},
    {57669, QKeySequence(Qt::SHIFT | Qt::Key_F1)},      {32778, QKeySequence(Qt::CTRL | Qt::Key_F21)},
    {57680, QKeySequence(Qt::Key_F6)},                  {57681, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
    {57634, QKeySequence(Qt::CTRL | Qt::Key_Insert)},   {57637, QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
    {57635, QKeySequence(Qt::CTRL | Qt::Key_X)},        {57643, QKeySequence(Qt::CTRL | Qt::Key_Z)},
};

// A frame made the way the document template makes it, without document or views.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CSplashWindow::EnableSplash(FALSE);
        m_frame = new CMainFrame;
        // If this fails, gtest skips the test body but still runs TearDown, which deletes the
        // frame.
        ASSERT_TRUE(m_frame->LoadFrame(128));
    }

    // TearDown runs before the fixture's members are destroyed, so the frame goes while the
    // application object still exists.
    void TearDown() override { delete m_frame; }

    // Reverse lookup: the frame keeps its actions by command id, so the map is searched for the
    // pointer. An action the frame does not know gives 0, which matches no command id in the
    // tables and so shows up as a mismatch.
    UINT IdOf(const QAction* action) const
    {
        const auto& actions = m_frame->Actions();
        for (auto it = actions.begin(); it != actions.end(); ++it) {
            if (it.value() == action)
                return it.key();
        }
        return 0;
    }

    COrrelinApp m_app;
    // Collects the message boxes, so that a test can assert that a command raised none.
    CMessageRecorder m_recorder;
    CMainFrame* m_frame = nullptr;
};

TEST_F(MainFrameTest, MenuHoldsEveryItemInOrder)
{
    const QList<QAction*> popups = m_frame->menuBar()->actions();
    // Fatal on a mismatch, because the loop uses the table's positions as indexes into the list of
    // actions.
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(kMenu.size()));
    for (size_t p = 0; p < kMenu.size(); ++p) {
        SCOPED_TRACE(kMenu[p].title);
        EXPECT_EQ(popups[p]->text(), QString::fromUtf8(kMenu[p].title));
        QMenu* menu = popups[p]->menu();
        ASSERT_NE(menu, nullptr);
        QList<QAction*> items;
        // Hidden actions are left out, since kMenu holds what a user sees. One hidden entry in the
        // middle would otherwise shift all later rows by one.
        for (QAction* a : menu->actions()) {
            if (a->isVisible())
                items.append(a);
        }
        ASSERT_EQ(items.size(), static_cast<qsizetype>(kMenu[p].rows.size()));
        for (size_t i = 0; i < kMenu[p].rows.size(); ++i) {
            const Row& row = kMenu[p].rows[i];
            if (row.id == 0) {
                EXPECT_TRUE(items[i]->isSeparator()) << i;
                continue;
            }
            // For a submenu the title and the existence of a menu are checked; its entries are not
            // compared.
            if (row.id == kSubmenu) {
                EXPECT_NE(items[i]->menu(), nullptr) << i;
                EXPECT_EQ(items[i]->text(), QString::fromUtf8(row.text)) << i;
                continue;
            }
            EXPECT_EQ(IdOf(items[i]), row.id) << i;
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(row.text)) << row.id;
        }
    }
}

TEST_F(MainFrameTest, RecentFileIsGrayUntilTheListHoldsFiles)
{
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(m_frame->Action(ID_FILE_MRU_FILE1)->isEnabled());
    EXPECT_FALSE(m_frame->Action(ID_VIEW_QUERYVIEW)->isEnabled());

    m_app.SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
    m_app.LoadStdProfileSettings(4);
    const QString dir = TestEnv::Root() + QStringLiteral("/recent");
    QDir().mkpath(dir);
    for (const char* name : {"one.orv", "two.orv"}) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two zero length bytes, for an empty query and an empty data source name. The size has to
        // be given, because a zero byte would otherwise end the literal and leave the array empty.
        file.write(QByteArray("\0\0", 2));
        file.close();
        // The newest file goes to the top, so adding one.orv and then two.orv must put two.orv in
        // the first slot and one.orv in the second.
        m_app.AddToRecentFileList(file.fileName());
    }
    QMenu* fileMenu = m_frame->menuBar()->actions().front()->menu();
    // Emitting the signal by hand has the entries refreshed as if the menu were opening, without
    // showing a popup.
    emit fileMenu->aboutToShow();
    QAction* first = m_frame->Action(ID_FILE_MRU_FILE1);
    QAction* second = m_frame->Action(ID_FILE_MRU_FILE1 + 1);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(first->text().startsWith(QStringLiteral("&1 "))) << first->text().toStdString();
    EXPECT_TRUE(first->text().endsWith(QStringLiteral("two.orv")));
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->text().endsWith(QStringLiteral("one.orv")));
    // Two files fill two slots; the third and the fourth must stay hidden.
    EXPECT_FALSE(m_frame->Action(ID_FILE_MRU_FILE1 + 2)->isVisible());
    EXPECT_FALSE(m_frame->Action(ID_FILE_MRU_FILE4)->isVisible());
}

TEST_F(MainFrameTest, ToolbarButtonsInOrderWithTheirPictures)
{
    // The buttons from left to right, with 0 for a separator.
    const std::vector<UINT> expected = {57600, 57601, 57603, 0, 57635, 57634, 57637, 0,
                                        57607, 0, 57664, 57669, 0, 32777, 0, 32778};
    ASSERT_NE(m_frame->m_toolBar, nullptr);
    const QList<QAction*> buttons = m_frame->m_toolBar->actions();
    ASSERT_EQ(buttons.size(), static_cast<qsizetype>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == 0) {
            EXPECT_TRUE(buttons[i]->isSeparator()) << i;
            continue;
        }
        EXPECT_EQ(IdOf(buttons[i]), expected[i]) << i;
        // These are the sizes of the pictures the icon really holds. Finding 16 by 15 among them,
        // the same as the toolbar's icon size below, means the picture is shown without scaling.
        const QList<QSize> sizes = buttons[i]->icon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 15))) << expected[i];
    }
    EXPECT_EQ(m_frame->m_toolBar->iconSize(), QSize(16, 15));
    EXPECT_EQ(m_frame->toolBarArea(m_frame->m_toolBar), Qt::TopToolBarArea);
}

// By MFC convention a command's string holds the status bar prompt, a newline and the tooltip. A
// string such as "Switch Views\nSwitch" gives the two values expected for 32777.
TEST_F(MainFrameTest, TooltipAndPromptAreTheTwoHalvesOfTheString)
{
    EXPECT_EQ(m_frame->Action(32777)->toolTip(), QStringLiteral("Switch"));
    EXPECT_EQ(m_frame->Action(32777)->statusTip(), QStringLiteral("Switch Views"));
    EXPECT_EQ(m_frame->Action(32778)->toolTip(), QStringLiteral("Find"));
    EXPECT_EQ(m_frame->Action(32778)->statusTip(), QStringLiteral("Find word(s) in List"));
    EXPECT_EQ(m_frame->Action(32772)->statusTip(), QStringLiteral("Execute queries"));
}

TEST_F(MainFrameTest, NineteenAcceleratorBindings)
{
    QHash<UINT, QList<QKeySequence>> expected;
    // Groups the 19 pairs under 14 ids and keeps the table's order within each id.
    for (const auto& [id, key] : kAccelerators)
        expected[id].append(key);
    qsizetype bindings = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QList<QKeySequence> keys = m_frame->Action(it.key())->shortcuts();
        EXPECT_EQ(keys, it.value()) << it.key();
        // Counts what the actions carry, so the total at the end is that of the frame and not of
        // the table.
        bindings += keys.size();
        // A shortcut works through the widgets its action was added to. Being added to the frame
        // itself matters for commands such as 57680 and 57681, which are in neither the menu table
        // nor the toolbar table.
        EXPECT_TRUE(m_frame->actions().contains(m_frame->Action(it.key()))) << it.key();
    }
    EXPECT_EQ(bindings, 19);
}

TEST_F(MainFrameTest, StatusBarPanesAndTheIdleText)
{
    ASSERT_NE(m_frame->m_statusBar, nullptr);
    EXPECT_EQ(m_frame->statusBar(), m_frame->m_statusBar);
    const QList<QLabel*> panes = m_frame->m_statusBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QStringList texts;
    // The name comes from a property because the label's visible text may be blank, depending on
    // the lock state.
    for (const QLabel* pane : panes)
        texts.append(pane->property("indicatorText").toString());
    EXPECT_EQ(texts, QStringList({"CAP", "NUM", "SCRL"}));
    // value() gives null for a position past the end, so a missing pane fails the comparison
    // instead of reading outside the list.
    EXPECT_EQ(m_frame->GetIndicator(ID_INDICATOR_CAPS), panes.value(0));
    EXPECT_EQ(m_frame->GetIndicator(ID_INDICATOR_SCRL), panes.value(2));
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("For Help, press F1"));
}

TEST_F(MainFrameTest, HoveringShowsThePromptAndLeavingTheIdleText)
{
    // Sends the toolbar the same kind of status tip event that hovering over the button causes.
    m_frame->Action(32777)->showStatusText(m_frame->m_toolBar);
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("Switch Views"));
    // An empty tip is what arrives when the pointer leaves. The frame has to answer it with the
    // idle text rather than with a blank pane.
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(m_frame->m_toolBar, &leave);
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("For Help, press F1"));
}

TEST_F(MainFrameTest, TheBigSizeRequestIsCappedToTheScreen)
{
    CREATESTRUCT cs;
    // The request itself stays at 5000 by 5000; the cut to the work area can be seen only in the
    // frame once it is shown.
    ASSERT_TRUE(m_frame->PreCreateWindow(cs));
    EXPECT_EQ(cs.cx, 5000);
    EXPECT_EQ(cs.cy, 5000);
    m_frame->show();
    const QRect work = m_frame->screen()->availableGeometry();
    EXPECT_LE(m_frame->width(), work.width());
    EXPECT_LE(m_frame->height(), work.height());
    // Guards against cutting too much. On a work area 1280 wide, the width must lie between 641
    // and 1280.
    EXPECT_GT(m_frame->width(), work.width() / 2);
}

TEST_F(MainFrameTest, TheWholeFrameWithItsTitleBarOpensOnTheScreen)
{
    m_frame->show();
    // The margins that the window system adds are known once the window is on the screen, so
    // measuring has to wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    const QRect work = m_frame->screen()->availableGeometry();
    const QRect outer = m_frame->frameGeometry();
    // If the two rectangles are equal there is no title bar to check, and the test ends here as
    // failed.
    ASSERT_NE(outer, m_frame->geometry());  // the platform adds a frame
    EXPECT_GE(outer.top(), work.top());
    EXPECT_GE(outer.left(), work.left());
    EXPECT_TRUE(work.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                                      << outer.height();
    EXPECT_GT(m_frame->width(), work.width() / 2);
}

TEST_F(MainFrameTest, BarCommandsHideAndShowWithCheckMarks)
{
    // isVisible() is true for a child only while its window is shown, so without this the bar
    // checks would fail for the wrong reason.
    m_frame->show();
    m_frame->UpdateCommandUI();
    EXPECT_TRUE(m_frame->Action(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(m_frame->Action(ID_VIEW_STATUS_BAR)->isChecked());
    m_frame->SendCommand(ID_VIEW_TOOLBAR);
    m_frame->SendCommand(ID_VIEW_STATUS_BAR);
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(m_frame->m_toolBar->isVisible());
    EXPECT_FALSE(m_frame->m_statusBar->isVisible());
    EXPECT_FALSE(m_frame->Action(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_FALSE(m_frame->Action(ID_VIEW_STATUS_BAR)->isChecked());
    // Running the same command again must bring the bar back, which shows that it toggles and does
    // not merely hide.
    m_frame->SendCommand(ID_VIEW_TOOLBAR);
    m_frame->UpdateCommandUI();
    EXPECT_TRUE(m_frame->m_toolBar->isVisible());
    EXPECT_TRUE(m_frame->Action(ID_VIEW_TOOLBAR)->isChecked());
}

TEST_F(MainFrameTest, HelpCommandsOpenOurHelpPage)
{
    for (UINT id : {ID_HELP, ID_HELP_FINDER, ID_DEFAULT_HELP}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(m_frame->SendCommand(id));
        CHelpWindow* help = m_frame->GetHelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("Orrelin Help")));
        // Hidden again so that the next id has to show the window itself; otherwise it would still
        // be visible from the round before.
        help->hide();
    }
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

TEST_F(MainFrameTest, ContextHelpModeAsksForAnObject)
{
    m_frame->show();
    EXPECT_TRUE(m_frame->SendCommand(ID_CONTEXT_HELP));
    EXPECT_TRUE(m_frame->IsInHelpMode());
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("Select an object on which to get Help"));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);

    // Escape leaves the mode without help.
    QTest::keyClick(m_frame->m_toolBar, Qt::Key_Escape);
    EXPECT_FALSE(m_frame->IsInHelpMode());
    // Null means that the stack of override cursors is empty, so the cursor set on entering the
    // mode was taken back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("For Help, press F1"));
    // The window does not exist until help is first asked for, so null proves that Escape opened
    // nothing.
    EXPECT_EQ(m_frame->GetHelpWindow(), nullptr);

    // A click picks the object: the help page opens, the click goes no further.
    m_frame->SendCommand(ID_CONTEXT_HELP);
    QTest::mouseClick(m_frame->m_toolBar, Qt::LeftButton);
    EXPECT_FALSE(m_frame->IsInHelpMode());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_NE(m_frame->GetHelpWindow(), nullptr);
    EXPECT_TRUE(m_frame->GetHelpWindow()->isVisible());
}

TEST_F(MainFrameTest, PaneKeysDoNothing)
{
    // TRUE means the command counts as handled, although it changes nothing here.
    EXPECT_TRUE(m_frame->SendCommand(ID_NEXT_PANE));
    EXPECT_TRUE(m_frame->SendCommand(ID_PREV_PANE));
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

// What is expected depends on the platform plug-in: blank panes on offscreen, a known lock state
// on xcb. On other platforms no expectation is checked.
TEST_F(MainFrameTest, LockIndicatorsShowOnlyWhatThePlatformTells)
{
    m_frame->UpdateLockIndicators();
    // Offscreen there is no keyboard to ask: the panes stay blank rather than guess.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        for (UINT id : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL})
            EXPECT_EQ(m_frame->GetIndicator(id)->text(), QString()) << id;
    }
    // On X11 the keyboard extension answers.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        EXPECT_TRUE(QueryLockState().has_value());
}

}  // namespace
