/*
 * Checks how the splash appears and what takes it away: a key or mouse press, its timer, or the
 * end of its owner. The application object sees input before the widgets do, so a press meant for
 * the button or edit box removes the splash and goes no further. The current splash and the
 * enabled flag are static state shared between tests, so each test starts with the splash enabled
 * and leaves none behind.
 */
#include "app/correlinapp.h"
#include "app/splashwindow.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The application object gives the splash its first look at every press; a window
// with a button and an edit box stands for what lies under the splash.
class SplashWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Layout, button and edit box all belong to m_owner and are destroyed with it, so the two
        // pointers are never deleted here.
        auto* layout = new QVBoxLayout(&m_owner);
        m_button = new QPushButton(QStringLiteral("Under"), &m_owner);
        m_edit = new QLineEdit(&m_owner);
        layout->addWidget(m_button);
        layout->addWidget(m_edit);
        m_owner.show();
        CSplashWindow::EnableSplash(TRUE);
    }

    void TearDown() override
    {
        // A splash still up would otherwise reach the next test. Current() is null once it has
        // gone, which delete accepts.
        delete CSplashWindow::Current();
        CSplashWindow::EnableSplash(FALSE);
    }

    COrrelinApp m_app;
    QWidget m_owner;
    QPushButton* m_button = nullptr;
    QLineEdit* m_edit = nullptr;
};

TEST_F(SplashWindowTest, ShowsThePictureCentredInTheWorkArea)
{
    CSplashWindow::ShowSplash(&m_owner);
    CSplashWindow* splash = CSplashWindow::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->isWindow());
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash->size(), QSize(400, 200));
    const QRect work = m_owner.screen()->availableGeometry();
    EXPECT_EQ(splash->geometry().center(), work.center());
}

TEST_F(SplashWindowTest, TheFirstClickOnlyTakesTheSplashAway)
{
    CSplashWindow::ShowSplash(&m_owner);
    // A QPointer becomes null when its object is destroyed, so it can watch the splash without
    // owning it.
    QPointer<CSplashWindow> splash = CSplashWindow::Current();
    ASSERT_FALSE(splash.isNull());
    QSignalSpy pressed(m_button, &QPushButton::pressed);

    QTest::mouseClick(m_button, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 0);
    // Current() is cleared at once, while the object itself goes later; the wait after this lets
    // the event loop finish the deletion.
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    EXPECT_TRUE(WaitUntil([&splash] { return splash.isNull(); }));  // it deletes itself

    QTest::mouseClick(m_button, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(SplashWindowTest, AKeyPressIsUsedUpTheSameWay)
{
    CSplashWindow::ShowSplash(&m_owner);
    ASSERT_NE(CSplashWindow::Current(), nullptr);
    QTest::keyClick(m_edit, Qt::Key_A);
    EXPECT_EQ(m_edit->text(), QString());
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    QTest::keyClick(m_edit, Qt::Key_B);
    // Without Shift the key B types a small b. The earlier A is missing because its press was
    // spent on the splash.
    EXPECT_EQ(m_edit->text(), QStringLiteral("b"));
}

TEST_F(SplashWindowTest, MovesAndReleasesLeaveItUp)
{
    CSplashWindow::ShowSplash(&m_owner);
    CSplashWindow* splash = CSplashWindow::Current();
    ASSERT_NE(splash, nullptr);
    QTest::mouseMove(m_button, QPoint(3, 3));
    // Releases must not count: the release of a click made before the splash appeared would
    // otherwise remove it at once.
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QTest::mouseMove(splash, QPoint(10, 10));
    QTest::keyRelease(m_edit, Qt::Key_A);
    EXPECT_EQ(CSplashWindow::Current(), splash);
    EXPECT_TRUE(splash->isVisible());
}

TEST_F(SplashWindowTest, ASecondShowWhileOneIsUpDoesNothing)
{
    CSplashWindow::ShowSplash(&m_owner);
    CSplashWindow* first = CSplashWindow::Current();
    ASSERT_NE(first, nullptr);
    CSplashWindow::ShowSplash(&m_owner);
    EXPECT_EQ(CSplashWindow::Current(), first);
    // Counting the children catches a second splash that was created but not made current.
    EXPECT_EQ(m_owner.findChildren<CSplashWindow*>().size(), 1);
}

TEST_F(SplashWindowTest, DisabledMeansNone)
{
    CSplashWindow::EnableSplash(FALSE);
    CSplashWindow::ShowSplash(&m_owner);
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    CSplashWindow::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
}

TEST_F(SplashWindowTest, TheTimerTakesItAway)
{
    // A splash without an owner is allowed. Nothing is pressed here, so its own timer has to end
    // it within the limit below.
    CSplashWindow::ShowSplash(nullptr);
    QPointer<CSplashWindow> splash = CSplashWindow::Current();
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(WaitUntil([&splash] { return splash.isNull(); }, 10000));
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
}

TEST_F(SplashWindowTest, DestroyedWithItsOwner)
{
    auto* owner = new QWidget;
    CSplashWindow::ShowSplash(owner);
    ASSERT_NE(CSplashWindow::Current(), nullptr);
    delete owner;
    // The static pointer must be cleared on destruction; otherwise TearDown would delete the same
    // splash a second time.
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
}

TEST_F(SplashWindowTest, AShortcutKeyDoesNotFireWhileItIsUp)
{
    auto* action = new QAction(&m_owner);
    // One key: with a modifier, the modifier's own press would be the one used up.
    action->setShortcut(QKeySequence(Qt::Key_F5));
    m_owner.addAction(action);
    QSignalSpy triggered(action, &QAction::triggered);
    m_owner.activateWindow();
    // A window shortcut fires only in the active window. Without this wait, the zero count below
    // could come from missing activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_owner));
    m_edit->setFocus();

    CSplashWindow::ShowSplash(&m_owner);
    ASSERT_NE(CSplashWindow::Current(), nullptr);
    QTest::keyClick(m_edit, Qt::Key_F5);
    // Qt matches shortcuts before the focused widget gets the key press, so the splash has to take
    // the key at that earlier stage.
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    // The splash may have taken the activation, so the owner is made active again before the same
    // key is expected to work.
    m_owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_owner));
    QTest::keyClick(m_edit, Qt::Key_F5);
    EXPECT_EQ(triggered.count(), 1);
}

}  // namespace
