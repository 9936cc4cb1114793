/*
 * Opens the about box on a real X display and checks, from the pixels it shows, that the hardware
 * device draws both faces of the logo scene in the expected colours and places. The fixture points
 * the logo path at a temporary folder holding a plain white bitmap, so the expected colours do not
 * depend on a real logo. Each test hands RunOpen a lambda that works on the open box and on the
 * global device and zoom; after it, no message box may have been recorded.
 */
#include "about/aboutdialog.h"
#include "about/logoscene.h"
#include "framework/messageservice.h"
#include "framework/timerclock.h"
#include "framework/winapp.h"
#include "support/aboutharness.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

using namespace AboutHarness;

namespace {

// The about box on a real X display, where the hardware device (OpenGL) draws.
class HardwareDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without an X display the tests are skipped, but a non-empty ORRELIN_DISPLAY_REQUIRED
        // turns this into a failure, so a run that counts on the display cannot pass by skipping.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            if (!qEnvironmentVariableIsEmpty("ORRELIN_DISPLAY_REQUIRED"))
                FAIL() << "no X display: ORRELIN_TEST_DISPLAY is not set";
            GTEST_SKIP() << "no X display (ORRELIN_TEST_DISPLAY)";
        }
        m_app.SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
        ASSERT_TRUE(m_dir.isValid());
        WriteBitmap(m_dir.filePath(QStringLiteral("ZAF.bmp")), Plain(Qt::white));
        SetLogoPath(m_dir.path() + QLatin1Char('/'));
    }

    CWinApp m_app{QStringLiteral("Orrelin")};
    QTemporaryDir m_dir;
    CMessageRecorder m_recorder;
};

}  // namespace

TEST_F(HardwareDeviceTest, DrawsTheSceneAsTheReferenceDeviceDoes)
{
    CTimerClock clock;
    CAboutDialog box;
    RunOpen(box, [&clock](CAboutDialog& open) {
        ASSERT_NE(g_pd3dDevice, nullptr);
        EXPECT_EQ(g_pd3dDevice->DeviceType(), D3DDEVTYPE_HAL);
        g_fZoom = 4.99f;
        ASSERT_TRUE(open.Render());
        const QImage frame = Shown(open);
        ASSERT_FALSE(frame.isNull());
        const int w = frame.width(), h = frame.height();
        // The OR sets alpha to 255, so the frame's own alpha takes no part in the comparison.
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(frame.pixel(corner) | 0xFF000000u, kClear) << corner.x() << "," << corner.y();
        const QRgb centre = frame.pixel(w / 2, h / 2);
        EXPECT_NEAR(qRed(centre), 246, 6);
        EXPECT_NEAR(qGreen(centre), 246, 6);
        EXPECT_NEAR(qBlue(centre), 119, 20);
        int yellow = 0, blue = 0;
        // The centroids are compared as signed offsets from the middle: negative x is left,
        // negative y is up. The counts are checked first, as a few stray pixels would give a
        // meaningless centroid.
        const QPointF y = Centroid(frame, IsYellow, &yellow);
        const QPointF b = Centroid(frame, IsBlue, &blue);
        ASSERT_GT(yellow, 20);
        ASSERT_GT(blue, 20);
        EXPECT_LT(y.x(), -3);  // yellow at the top left
        EXPECT_LT(y.y(), -3);
        EXPECT_GT(b.x(), 3);   // blue at the top right
        EXPECT_LT(b.y(), -3);

        // The back face, turned half about Y: the corners change sides.
        clock.SetNow(3142);
        // Set again before this Render, because the zoom also moves by itself while the box is
        // open.
        g_fZoom = 4.99f;
        ASSERT_TRUE(open.Render());
        const QImage back = Shown(open);
        EXPECT_GT(Centroid(back, IsYellow).x(), 3);
        EXPECT_LT(Centroid(back, IsBlue).x(), -3);
    });
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

TEST_F(HardwareDeviceTest, TheBoxAnimatesOnItsOwnTimers)
{
    CAboutDialog box;
    RunOpen(box, [](CAboutDialog& open) {
        ASSERT_NE(g_pd3dDevice, nullptr);
        EXPECT_EQ(g_pd3dDevice->DeviceType(), D3DDEVTYPE_HAL);
        EXPECT_TRUE(open.isVisible());
        // Render is not called here, so the zoom has to pass 2.3 while the wait lets the box's
        // timers run.
        EXPECT_TRUE(WaitUntil([] { return g_fZoom > 2.3f; }));
    });
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
    EXPECT_EQ(g_pd3dDevice, nullptr);
}
