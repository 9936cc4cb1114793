// The splash of a real start: a window owned by the main frame that the window manager
// keeps above it while it shows.

#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "app/splashwindow.h"
#include "framework/messageservice.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

class SplashOwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<COrrelinApp>();
        m_app->m_arguments = QStringList();
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
        ASSERT_NE(m_frame, nullptr);
    }

    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->close();
        m_app.reset();
        delete CSplashWindow::Current();
        CSplashWindow::EnableSplash(FALSE);
    }

    CMessageRecorder m_recorder;
    std::unique_ptr<COrrelinApp> m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(SplashOwnerTest, TheFrameOwnsTheSplashAndKeepsItOnTop)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    CSplashWindow* splash = CSplashWindow::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->parentWidget(), m_frame);
    ASSERT_NE(splash->windowHandle(), nullptr);
    EXPECT_EQ(splash->windowHandle()->transientParent(), m_frame->windowHandle());
    const Qt::WindowFlags flags = splash->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::SplashScreen);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Still in the middle of the work area, whatever the frame does meanwhile.
    m_frame->raise();
    m_frame->activateWindow();
    EXPECT_EQ(CSplashWindow::Current(), splash);
    EXPECT_EQ(splash->geometry().center(), m_frame->screen()->availableGeometry().center());
}

}  // namespace
