#include "about/aboutdialog.h"
#include "about/logoscene.h"
#include "about/resultcodes.h"
#include "framework/messageservice.h"
#include "framework/timerclock.h"
#include "framework/winapp.h"
#include "support/aboutharness.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

using namespace AboutHarness;

namespace {

// The about box on a white logo, with the clock held: the reference device draws (there is
// no OpenGL offscreen), and every frame can be looked at.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
        ASSERT_TRUE(m_dir.isValid());
        WriteBitmap(m_dir.filePath(QStringLiteral("ZAF.bmp")), Plain(Qt::white));
        SetLogoPath(m_dir.path() + QLatin1Char('/'));
    }

    // A frame at system time `ms` about `axis`, with the zoom at its end value (5.0).
    static QImage Frame(CAboutDialog& box, std::uint32_t ms, int axis, float zoomBefore = 4.99f)
    {
        CTimerClock::Current()->SetNow(ms);
        g_nRotationAxis = axis;
        g_fZoom = zoomBefore;
        EXPECT_TRUE(box.Render());
        return Shown(box);
    }

    CWinApp m_app{QStringLiteral("Orrelin")};
    QTemporaryDir m_dir;
    CTimerClock m_clock;
    CMessageRecorder m_recorder;
};

}  // namespace

TEST_F(SceneTest, TheReferenceDeviceDrawsWhenThereIsNoOpenGl)
{
    CAboutDialog box;
    RunOpen(box, [](CAboutDialog&) {
        ASSERT_NE(g_pd3dDevice, nullptr);
        EXPECT_EQ(g_pd3dDevice->DeviceType(), D3DDEVTYPE_REF);
        EXPECT_TRUE(g_bGeometryReady);
    });
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

TEST_F(SceneTest, ClearCornersAndASquareTintedByItsVertexColours)
{
    CAboutDialog box;
    RunOpen(box, [](CAboutDialog& open) {
        const QImage frame = Frame(open, 0, 1);
        ASSERT_FALSE(frame.isNull());
        const int w = frame.width(), h = frame.height();
        for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(frame.pixel(corner), kClear) << corner.x() << "," << corner.y();

        // The centre lies on the diagonal: half yellow (255, 255, 0), half grey (238, 238, 238).
        const QRgb centre = frame.pixel(w / 2, h / 2);
        EXPECT_NEAR(qRed(centre), 246, 6);
        EXPECT_NEAR(qGreen(centre), 246, 6);
        EXPECT_NEAR(qBlue(centre), 119, 20);

        const QRect square = Covered(frame);
        const auto at = [&](double fx, double fy) {
            return frame.pixel(square.left() + static_cast<int>(fx * square.width()),
                               square.top() + static_cast<int>(fy * square.height()));
        };
        EXPECT_TRUE(IsYellow(at(0.12, 0.25))) << std::hex << at(0.12, 0.25);
        EXPECT_TRUE(IsBlue(at(0.88, 0.25))) << std::hex << at(0.88, 0.25);
        const QRgb bottom = at(0.5, 0.95);  // light grey along the bottom edge
        EXPECT_GT(qRed(bottom), 220);
        EXPECT_GT(qBlue(bottom), 200);
    });
}

TEST_F(SceneTest, TheImageGrowsAsTheZoomRises)
{
    CAboutDialog box;
    RunOpen(box, [](CAboutDialog& open) {
        int first = 0, last = 0;
        Covered(Frame(open, 0, 1, 2.0f), &first);  // drawn with 2.01
        Covered(Frame(open, 0, 1, 3.5f), &last);
        int end = 0;
        Covered(Frame(open, 0, 1, 4.99f), &end);
        EXPECT_GT(first, 100);
        // The field of view narrows from 89.6 to 36 degrees: three times the width.
        EXPECT_GT(last, 2 * first);
        EXPECT_GT(end, 8 * first);
    });
}

TEST_F(SceneTest, TheBitmapLiesUprightAndUnmirrored)
{
    WriteBitmap(m_dir.filePath(QStringLiteral("ZAF.bmp")), Quadrants(Qt::white, Qt::black, Qt::black, Qt::black));
    CAboutDialog box;
    RunOpen(box, [](CAboutDialog& open) {
        int bright = 0;
        const QPointF where = Centroid(Frame(open, 0, 1), [](QRgb p) { return qGreen(p) > 150; }, &bright);
        EXPECT_GT(bright, 100);
        EXPECT_LT(where.x(), -5);
        EXPECT_LT(where.y(), -5);
    });
}

namespace {

struct TurnCase {
    std::string name;
    int axis;
    std::uint32_t ms;   // one radian per second
    int yellowX, yellowY;   // the side each corner lands on: -1 left/top, +1 right/bottom
    int blueX, blueY;
};

// Row vectors: about Y by pi, x becomes -x; about X by pi, y becomes -y; about Z by a
// quarter turn, (x, y) becomes (-y, x). The turns by pi show the square's back face.
const TurnCase kTurns[] = {
    {"Unturned", 1, 0, -1, -1, +1, -1},
    {"BackFaceAboutY", 1, 3142, +1, -1, -1, -1},
    {"BackFaceAboutX", 2, 3142, -1, +1, +1, +1},
    {"QuarterAboutZ", 3, 1571, -1, +1, -1, -1},
    {"HalfAboutZ", 3, 3142, +1, +1, -1, +1},
    {"AnyLargerAxisIsZ", 7, 1571, -1, +1, -1, -1},
};

class SceneTurnTest : public SceneTest, public ::testing::WithParamInterface<TurnCase> {};

int Side(double value)
{
    return value < -3 ? -1 : value > 3 ? +1 : 0;
}

}  // namespace

TEST_P(SceneTurnTest, TheCornersMoveAsTheMatricesSay)
{
    const TurnCase& c = GetParam();
    CAboutDialog box;
    RunOpen(box, [&c](CAboutDialog& open) {
        const QImage frame = Frame(open, c.ms, c.axis);
        int yellow = 0, blue = 0;
        const QPointF y = Centroid(frame, IsYellow, &yellow);
        const QPointF b = Centroid(frame, IsBlue, &blue);
        ASSERT_GT(yellow, 20);
        ASSERT_GT(blue, 20);
        EXPECT_EQ(Side(y.x()), c.yellowX);
        EXPECT_EQ(Side(y.y()), c.yellowY);
        EXPECT_EQ(Side(b.x()), c.blueX);
        EXPECT_EQ(Side(b.y()), c.blueY);
    });
}

INSTANTIATE_TEST_SUITE_P(Scene, SceneTurnTest, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST(ResultCodeTest, EveryCodeOfTheDevicesIsDescribedAndAnUnknownOneIsNa)
{
    for (HRESULT code : {E_FAIL, E_OUTOFMEMORY, E_INVALIDARG, D3DERR_OUTOFVIDEOMEMORY, D3DERR_NOTFOUND,
                         D3DERR_DEVICELOST, D3DERR_NOTAVAILABLE, D3DERR_INVALIDCALL, D3DXERR_INVALIDDATA}) {
        EXPECT_NE(DescribeResult(code), QStringLiteral("n/a")) << std::hex << code;
        EXPECT_TRUE(DescribeResult(code).endsWith(QLatin1Char('.')));
    }
    EXPECT_EQ(DescribeResult(MakeResult(0x88760999u)), QStringLiteral("n/a"));
    EXPECT_EQ(DescribeResult(1), QStringLiteral("n/a"));
}
