/*
 * Opens the real about box against a temporary bitmap and checks its template, its three timers,
 * its zoom, its messages and what closing releases. The fixture's tests hold the timers with a
 * CTimerClock, so a frame, an axis change or the closing comes when Advance reaches its moment;
 * the last two tests run on the window's own timers. A CMessageRecorder answers the message boxes,
 * and its answer callback is where a test acts while a message is still open. RunOpen hands the
 * open box to a callback. The scene's state lies in g_ globals, so what holds during an opening is
 * read inside that callback.
 */
#include "about/aboutdialog.h"
#include "about/logoscene.h"
#include "about/logosurface.h"
#include "app/correlinapp.h"
#include "framework/afxres.h"
#include "framework/controls/staticctrl.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/messageservice.h"
#include "framework/timerclock.h"
#include "support/aboutharness.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <string>

using namespace AboutHarness;

namespace {

const QString kNosey = QStringLiteral("Now You're Just Being Nosey!");
const QString kNoD3D = QStringLiteral(
    "Failed To Initialize Direct 3D - (Color Mode Must Be In Either 16-bit or 32-bit)\nResolution Must be 1024 x 768");
// Compared character for character with the recorded text, so the blanks before the line breaks
// count.
const QString kNoBitmap = QStringLiteral(
    "Error Description: The requested item or file was not found. \nFunction:  D3DXCreateTextureFromFile "
    "\nRoutine: InitGeometry");

class AboutDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app.SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no box opens without a
        // folder for its bitmap.
        ASSERT_TRUE(m_dir.isValid());
        WriteBitmap(m_dir.filePath(QStringLiteral("ZAF.bmp")), Plain(Qt::white));
        // The separator is part of the stored value: folder and file name are joined as they
        // stand, as the bitmap cases further down show.
        SetLogoPath(m_dir.path() + QLatin1Char('/'));
    }

    QStringList Texts() const
    {
        // The texts keep the order in which the boxes came up, so one comparison checks the
        // number, the wording and the order of the messages.
        QStringList texts;
        for (const MessageBoxRecord& box : m_recorder.boxes)
            texts += box.text;
        return texts;
    }

    COrrelinApp m_app;
    QTemporaryDir m_dir;
    // Time stands at 1000000 ms until a test calls Advance; an axis change 5 s after an opening
    // then falls at 1005000, however long the test itself takes.
    CTimerClock m_clock{1000000};
    CMessageRecorder m_recorder;
};

QLabel* Label(const QWidget& box, const QString& startsWith)
{
    // Returns the first label whose text begins so, or null; callers must check before they click
    // on it.
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().startsWith(startsWith))
            return label;
    }
    return nullptr;
}

}  // namespace

TEST_F(AboutDialogTest, TheAboutCommandOpensTemplate100)
{
    CDialogAnswerer answerer;
    QStringList shown;
    // The answer runs while the command is still inside the modal dialog, so the labels have to be
    // collected here, and without EndDialog the command would not return.
    answerer.answers += [&shown](CDialog& open) {
        for (QLabel* label : open.findChildren<QLabel*>())
            shown += label->text();
        open.EndDialog(IDOK);
    };
    EXPECT_TRUE(m_app.OnCmdMsg(ID_APP_ABOUT, nullptr));
    EXPECT_EQ(answerer.opened, QList<UINT>{100});
    EXPECT_EQ(answerer.captions, QList<QString>{QStringLiteral("About Orrelin")});
    EXPECT_TRUE(shown.contains(QStringLiteral("Orrelin Version 1.0")));
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
    // Closing released the scene and stopped the timers.
    EXPECT_EQ(g_pd3dDevice, nullptr);
    EXPECT_EQ(g_pDirect3D, nullptr);
    EXPECT_EQ(m_clock.TimerCount(), 0);
}

TEST_F(AboutDialogTest, Template100)
{
    const CDialogTemplate form = CDialogTemplate::Load(100);
    EXPECT_EQ(form.caption, QStringLiteral("About Orrelin"));
    EXPECT_EQ(QSize(form.w, form.h), QSize(357, 143));
    EXPECT_EQ(form.fontName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(form.pointSize, 8);
    struct Expected {
        const char* kind;
        int id;
        QRect rect;
        QStringList styles;
    };
    // Compared index by index, so the order of the controls counts as well as their values. The
    // rectangles are in the template's own units, as x, y, width and height.
    const Expected expected[] = {
        {"static", -1, {177, 15, 80, 8}, {"left", "noprefix", "group"}},
        {"static", -1, {177, 25, 77, 8}, {"left", "group"}},
        {"pushbutton", 1, {300, 7, 50, 14}, {"default", "group", "tabstop"}},
        {"groupbox", -1, {177, 49, 173, 52}, {}},
        {"static", -1, {179, 61, 149, 29}, {"center", "group"}},
        {"picture", 1030, {7, 7, 166, 130}, {"blackframe", "notify", "clientedge", "modalframe"}},
    };
    // An ASSERT, as the loop below reads the controls by index: with fewer of them, at() would run
    // past the end of the list.
    ASSERT_EQ(form.controls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DialogControl& c = form.controls.at(static_cast<qsizetype>(i));
        EXPECT_EQ(c.kind, QLatin1String(expected[i].kind)) << i;
        EXPECT_EQ(c.id, expected[i].id) << i;
        EXPECT_EQ(QRect(c.x, c.y, c.w, c.h), expected[i].rect) << i;
        EXPECT_EQ(c.styles, expected[i].styles) << i;
    }
    EXPECT_EQ(form.controls.at(0).text, QStringLiteral("Orrelin Version 1.0"));
    EXPECT_EQ(form.controls.at(2).text, QStringLiteral("OK"));
    EXPECT_EQ(form.controls.at(4).text.count(QLatin1Char('\n')), 2);  // three lines of credits
}

TEST_F(AboutDialogTest, TheTimeline)
{
    CAboutDialog box;
    const int result = RunOpen(box, [this](CAboutDialog& open) {
        // The first frame is drawn at opening and starts the three timers.
        EXPECT_EQ(g_fZoom, 2.01f);
        EXPECT_EQ(g_nRotationAxis, 1);
        EXPECT_EQ(m_clock.TimerCount(&open), 3);
        EXPECT_EQ(open.m_nFrameTimer, 1u);
        EXPECT_EQ(open.m_nNoseyTimer, 2u);
        EXPECT_EQ(open.m_nAxisTimer, 3u);

        // A frame comes every 10 ms and adds 0.01 to the zoom. The one at opening made it 2.01,
        // and 299 more bring it to 5.00; the expected 5.0000210 carries the rounding of 300 float
        // additions, so it is compared exactly.
        m_clock.Advance(299 * 10);  // 300 frames in all
        EXPECT_EQ(g_fZoom, 5.0000210f);
        // 2990 ms have gone by, so this stops at 4999 ms, one short of the first axis change. The
        // steps that follow add up to 14999 before the nosey message is due.
        m_clock.Advance(4999 - 2990);
        EXPECT_EQ(g_fZoom, 5.0000210f);  // it never rises past that by itself
        EXPECT_EQ(g_nRotationAxis, 1);   // Y
        m_clock.Advance(1);
        EXPECT_EQ(g_nRotationAxis, 2);   // X at 5 s
        m_clock.Advance(4999);
        EXPECT_EQ(g_nRotationAxis, 2);
        m_clock.Advance(1);
        EXPECT_EQ(g_nRotationAxis, 3);   // Z at 10 s
        m_clock.Advance(4999);
        EXPECT_TRUE(m_recorder.boxes.isEmpty());
        EXPECT_TRUE(open.isVisible());
        // The nosey message stays open 15 s more: a second one comes over it.
        m_recorder.answer = [this](const MessageBoxRecord&) {
            // The record is added before the answer is asked for, so the size is 1 for the first
            // message. Advancing from inside its answer takes the clock from 15 s to 30 s, where
            // the second message comes; that one is answered at once, and the nesting ends at two.
            if (m_recorder.boxes.size() == 1)
                m_clock.Advance(15000);
            return IDOK;
        };
        m_clock.Advance(1);  // 15 s
        EXPECT_FALSE(open.isVisible());
    });
    // The box was closed by the nosey message and not by a click, yet it gives the same result as
    // the OK button.
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(m_recorder.boxes.size(), 2);
    for (const MessageBoxRecord& nosey : m_recorder.boxes) {
        EXPECT_EQ(nosey.text, kNosey);
        EXPECT_EQ(nosey.caption, QStringLiteral("Nosey Nabber"));
        EXPECT_EQ(nosey.icon, MB_ICONINFORMATION);
        EXPECT_EQ(nosey.type, MB_OK);
        EXPECT_EQ(nosey.owner, &box);
    }
    // The axis was 3 after 10 s. Ticks at 20, 25 and 30 s fall while the first message is open, so
    // a timer held up by the message would leave the value below 5.
    EXPECT_GE(g_nRotationAxis, 5);  // the axis timer went on while the message was open
    EXPECT_EQ(m_clock.TimerCount(), 0);
    EXPECT_EQ(g_pd3dDevice, nullptr);
}

TEST_F(AboutDialogTest, EachOpeningHasItsOwnFifteenSeconds)
{
    {
        CAboutDialog box;
        RunOpen(box, [this](CAboutDialog& open) {
            // One second short of the message. The box is then closed by its button, and the 20 s
            // advanced afterwards would bring the message up if a timer had outlived the box.
            m_clock.Advance(14000);
            EXPECT_GT(g_nRotationAxis, 1);
            qobject_cast<QPushButton*>(open.GetDlgItem(IDOK))->click();
        });
    }
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
    m_clock.Advance(20000);
    EXPECT_TRUE(m_recorder.boxes.isEmpty());

    CAboutDialog again;
    RunOpen(again, [this](CAboutDialog& open) {
        // Axis and zoom are globals that the first opening had moved on, so these values show that
        // opening sets them anew.
        EXPECT_EQ(g_nRotationAxis, 1);
        EXPECT_EQ(g_fZoom, 2.01f);
        m_clock.Advance(14999);
        EXPECT_TRUE(m_recorder.boxes.isEmpty());
        m_clock.Advance(1);
        EXPECT_FALSE(open.isVisible());
    });
    EXPECT_EQ(Texts(), QStringList{kNosey});
}

TEST_F(AboutDialogTest, MousePressesZoomUpToTheBoundsAndTheLogoIgnoresThem)
{
    CAboutDialog box;
    RunOpen(box, [](CAboutDialog& open) {
        QLabel* version = Label(open, QStringLiteral("Orrelin Version"));
        QLabel* credits = Label(open, QStringLiteral("Written by"));
        // An ASSERT inside the callback leaves the callback alone; the checks after RunOpen still
        // run. It is needed here because the clicks below use the pointers.
        ASSERT_NE(version, nullptr);
        ASSERT_NE(credits, nullptr);
        const QPoint inside(4, 4);
        EXPECT_EQ(g_fZoom, 2.01f);
        // The clock is not advanced in this test, so no further frame adds its 0.01 and each
        // change of the zoom comes from a press.
        QTest::mouseClick(version, Qt::LeftButton, {}, inside);
        EXPECT_FLOAT_EQ(g_fZoom, 2.11f);
        // The logo's own click changes nothing, with either button.
        QTest::mouseClick(open.m_wndLogo, Qt::LeftButton, {}, QPoint(40, 40));
        QTest::mouseClick(open.m_wndLogo, Qt::RightButton, {}, QPoint(40, 40));
        EXPECT_FLOAT_EQ(g_fZoom, 2.11f);
        // The bound is tested before the step of 0.1 is added. From 2.11, 29 presses give 5.01,
        // and the other 11 find the zoom above 5.0 and leave it.
        for (int i = 0; i < 40; ++i)
            QTest::mouseClick(credits, Qt::LeftButton, {}, inside);
        EXPECT_NEAR(g_fZoom, 5.01f, 1e-4f);  // the press that crossed 5.0 was the last
        // The bare surface of the box, below the group box.
        for (int i = 0; i < 40; ++i)
            QTest::mouseClick(&open, Qt::RightButton, {}, QPoint(open.width() - 5, open.height() - 5));
        // The lower bound works the same way: 31 presses take 5.01 down to 1.91, the last of them
        // starting from 2.01, and the remaining nine change nothing. A left press then raises it
        // again.
        EXPECT_NEAR(g_fZoom, 1.91f, 1e-4f);
        QTest::mouseClick(&open, Qt::LeftButton, {}, QPoint(open.width() - 5, open.height() - 5));
        EXPECT_NEAR(g_fZoom, 2.01f, 1e-4f);
    });
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

namespace {

struct BitmapCase {
    std::string name;
    const char* entry;      // the profile value after the temporary folder; null: no entry
    const char* file;       // where the bitmap lies, in the temporary folder
    bool cwdIsFolder;       // the current directory is the temporary folder
    bool found;
};

// The entry and the file name are put together without a separator: "/logo" gives "/logoZAF.bmp",
// which is why the second case finds its file beside the folder and the third misses the one
// inside it.
const BitmapCase kBitmaps[] = {
    {"FolderWithItsSeparator", "/logo/", "logo/ZAF.bmp", false, true},
    {"FolderWithoutSeparatorRunsTogether", "/logo", "logoZAF.bmp", false, true},
    {"FolderWithoutSeparatorMissesTheFileInside", "/logo", "logo/ZAF.bmp", false, false},
    {"NoEntryLooksInTheCurrentDirectory", nullptr, "ZAF.bmp", true, true},
    {"NoEntryNotInTheCurrentDirectory", nullptr, "logo/ZAF.bmp", true, false},
};

class AboutBitmapTest : public AboutDialogTest, public ::testing::WithParamInterface<BitmapCase> {
protected:
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow. m_cwd is filled when the fixture is constructed, before the test body changes
    // directory.
    void TearDown() override { QDir::setCurrent(m_cwd); }
    QString m_cwd = QDir::currentPath();
};

}  // namespace

TEST_P(AboutBitmapTest, WhereTheBitmapIsLookedFor)
{
    const BitmapCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir(folder.path()).mkpath(QStringLiteral("logo"));
    WriteBitmap(folder.filePath(QString::fromLatin1(c.file)), Plain(Qt::white));
    // Replaces the folder that SetUp stored. A null string stands for no entry, and the bare file
    // name is then looked for in the current directory.
    SetLogoPath(c.entry != nullptr ? folder.path() + QLatin1String(c.entry) : QString());
    if (c.cwdIsFolder)
        QDir::setCurrent(folder.path());

    CAboutDialog box;
    RunOpen(box, [this, &c](CAboutDialog&) {
        EXPECT_EQ(g_bGeometryReady, c.found ? TRUE : FALSE);
        // Missing: the message at opening and again at the start of the first frame, and at
        // every frame after while it stays missing - but the box animates on.
        EXPECT_EQ(Texts(), (c.found ? QStringList() : QStringList{kNoBitmap, kNoBitmap}));
        m_clock.Advance(10);
        // One tick of 10 ms is one more frame: a missing bitmap adds a third message to the two
        // from opening, while a found one still adds none.
        EXPECT_EQ(m_recorder.boxes.size(), c.found ? 0 : 3);
        EXPECT_EQ(m_clock.TimerCount(), 3);
    });
}

INSTANTIATE_TEST_SUITE_P(About, AboutBitmapTest, ::testing::ValuesIn(kBitmaps),
                         [](const ::testing::TestParamInfo<BitmapCase>& info) { return info.param.name; });

TEST_F(AboutDialogTest, NoDeviceAtAllShowsTheFailureMessageAndNothingRuns)
{
    // A picture control with no inside: neither device can draw into it.
    QString table = QString::fromUtf8(R"(template	100	About Orrelin	357	143	MS Sans Serif	8	popup,caption,sysmenu,modalframe,setfont
static	-1	Orrelin Version 1.0	177	15	80	8	left,noprefix,group
pushbutton	1	OK	300	7	50	14	default,group,tabstop
picture	1030		7	7	0	0	blackframe,notify,clientedge,modalframe
)");
    // The table takes the place of template 100 for this test alone; its picture control 1030 is 0
    // by 0. Template 100 is registered again with a null table once the box has closed, so that
    // later tests do not open this one.
    CDialogTemplate::Register(100, table);
    CAboutDialog box;
    const int result = RunOpen(box, [this](CAboutDialog& open) {
        // With no first frame drawn, no timer is started. The 20 s would be enough for axis
        // changes and for the nosey message, and the box must still be there to be closed by hand.
        EXPECT_EQ(m_clock.TimerCount(), 0);
        m_clock.Advance(20000);
        EXPECT_TRUE(open.isVisible());
        qobject_cast<QPushButton*>(open.GetDlgItem(IDOK))->click();
    });
    CDialogTemplate::Register(100, QString());
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Error Description: The call is not valid: an argument or the "
                                                   "device's state is wrong. \nFunction: -  CreateDevice \nRoutine: "
                                                   "InitD3D"),
                                    kNoD3D}));
    EXPECT_EQ(g_pDirect3D, nullptr);
}

TEST_F(AboutDialogTest, AFrameFailingOnATickStopsTheTimersAndTheBoxStaysOpen)
{
    CAboutDialog box;
    QString drawError;
    RunOpen(box, [this, &drawError](CAboutDialog& open) {
        ASSERT_EQ(m_clock.TimerCount(&open), 3);
        // Built while the device still exists, because the message holds its address, cut down to
        // an int. It is kept outside the callback for the comparison after the box has closed.
        drawError = QStringLiteral("Error Description: The device has been lost and cannot draw any more. "
                                   "\nFunction: -  DrawPrimitive device handle is: %1  \nRoutine: Render")
                        .arg(static_cast<int>(reinterpret_cast<std::uintptr_t>(g_pd3dDevice.get())));
        // The window the device presents into goes: the device is lost.
        delete open.m_wndLogo->findChild<CLogoSurface*>();
        // Ticks keep coming while the first message is open: no frame starts meanwhile.
        m_recorder.answer = [this](const MessageBoxRecord&) {
            m_clock.Advance(100);
            return IDOK;
        };
        // This one tick brings both messages. The answer above advances 100 ms during each, time
        // for ten more frames, and any frame started then would add messages of its own to the two
        // expected.
        m_clock.Advance(10);
        m_recorder.answer = nullptr;
        EXPECT_EQ(m_clock.TimerCount(&open), 0);
        m_clock.Advance(30000);  // still: no frame, no axis change, no nosey message
        EXPECT_TRUE(open.isVisible());
        EXPECT_EQ(g_nRotationAxis, 1);
    });
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("lost device"), drawError}));
}

TEST(AboutDialogRealTimersTest, TheFramesRunOnTheWindowsOwnTimers)
{
    COrrelinApp app;
    CMessageRecorder recorder;
    CAboutDialog box;
    RunOpen(box, [](CAboutDialog& open) {
        // The zoom starts at 2.01 and gains 0.01 a frame, so passing 2.3 takes about thirty ticks
        // of the real timer and not just the frame drawn at opening.
        EXPECT_TRUE(WaitUntil([] { return g_fZoom > 2.3f; }));
        EXPECT_TRUE(open.isVisible());
    });
    // The bitmap may be missing here; the frames run all the same.
    EXPECT_EQ(g_pd3dDevice, nullptr);
}

// The nosey message on the window's own timers, sped up: the 15-second tick comes again
// while the message that the first one opened is still open, and shows a second one.
TEST(AboutDialogRealTimersTest, ASecondNoseyMessageComesOverTheFirstOnTheRealTimers)
{
    COrrelinApp app;
    app.SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteBitmap(folder.filePath(QStringLiteral("ZAF.bmp")), Plain(Qt::white));
    SetLogoPath(folder.path() + QLatin1Char('/'));
    constexpr UINT kSpeedUp = 50;  // the message after 300 ms
    SpeedUpTimers(kSpeedUp);
    CMessageRecorder recorder;
    bool secondCameOverTheFirst = false;
    recorder.answer = [&recorder, &secondCameOverTheFirst](const MessageBoxRecord&) {
        // The first message is held open, with events still being handled, until the second is
        // recorded or 10 s are over. Later messages are answered at once, which lets the nested
        // ones return.
        if (recorder.boxes.size() == 1)
            secondCameOverTheFirst = WaitUntil([&recorder] { return recorder.boxes.size() >= 2; }, 10000);
        return IDOK;
    };
    CAboutDialog box;
    RunOpen(box, [&recorder](CAboutDialog& open) {
        // Waits for both conditions, since the message is recorded before the box closes. Its
        // limit is longer than the 10 s the first answer may take.
        EXPECT_TRUE(WaitUntil([&recorder, &open] { return !recorder.boxes.isEmpty() && !open.isVisible(); }, 20000));
    });
    // The factor would also apply to later tests, so it is set back before the first ASSERT that
    // could end this one early.
    SpeedUpTimers(1);
    EXPECT_TRUE(secondCameOverTheFirst);
    ASSERT_GE(recorder.boxes.size(), 2);
    for (const MessageBoxRecord& nosey : recorder.boxes) {
        EXPECT_EQ(nosey.text, kNosey);
        EXPECT_EQ(nosey.caption, QStringLiteral("Nosey Nabber"));
        EXPECT_EQ(nosey.owner, &box);
    }
    // At this speed 5 s become 100 ms. The axis is about 3 when the first message comes at 300 ms,
    // and the second is due 300 ms later, so 4 leaves room for late ticks.
    EXPECT_GE(g_nRotationAxis, 4);  // the axis went on under the messages too
    EXPECT_EQ(g_pd3dDevice, nullptr);
}
