/*
 * Runs message boxes for real on an X display, answers them as a user would, and checks what they
 * showed and what the call returned. Such a call blocks until the box is closed, so each test
 * creates a BoxPresser beforehand; its timer fires inside the box's own event loop, copies the
 * box's properties into a SeenBox and presses a button or Escape. The test reads that record once
 * the call has returned, first making sure that a box ran at all. Tables of cases cover the
 * answers, the captions and the prompt to save a changed document, the last one down to the file
 * on disk.
 */
#include "framework/docviewkit.h"
#include "realdisplay/realdisplay.h"
#include "support/testenv.h"

#include "framework/messageservice.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <ostream>

namespace {

// A window's name as the window manager reads it (_NET_WM_NAME, else WM_NAME).
QString WindowManagerName(QWidget& window)
{
    // Null when the program runs on another platform, such as offscreen; the text returned then
    // makes a failed comparison explain itself.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return QStringLiteral("<not on X>");
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const char name[] = "_NET_WM_NAME";
    // The 1 asks the server only for an atom that already exists. If no client has created it the
    // answer is XCB_ATOM_NONE, which the loop skips, going on to WM_NAME.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
    QString result = QStringLiteral("<no name>");
    for (xcb_atom_t property : {atom != nullptr ? atom->atom : XCB_ATOM_NONE, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        if (property == XCB_ATOM_NONE)
            continue;
        // The length counts 32-bit units, so up to 4096 bytes of the name are read.
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        // For a property the window lacks, the server still replies, with type none. A property
        // that is there but empty counts as present, so an empty title gives an empty string and
        // not "<no name>".
        const bool present = reply != nullptr && reply->type != XCB_ATOM_NONE;
        if (present)
            result = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                       xcb_get_property_value_length(reply));
        // xcb replies are allocated with malloc and belong to the caller. The text has been copied
        // into result by now, and free accepts null.
        std::free(reply);
        if (present)
            break;
    }
    std::free(atom);
    return result;
}

// What a box run for real showed, and whether the press ended it.
struct SeenBox {
    // Stays false when no box came. The other fields then hold only their defaults, so tests check
    // this one first.
    bool seen = false;
    bool buttonFound = false;
    bool endedByPress = false;
    QString title;
    QString windowManagerName;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget* parent = nullptr;
};

// Presses a button of the next message box that runs, from inside the box's own event
// loop. Escape is pressed with QMessageBox::NoButton.
class BoxPresser final {
public:
    // Has to be constructed before the call that opens the box, because that call does not return
    // until the box is closed. The timer's lambda keeps a pointer to this object.
    explicit BoxPresser(QMessageBox::StandardButton press) : m_press(press)
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    SeenBox seen;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No visible box yet: the next tick, 10 ms later, looks again. After 10 seconds the
        // polling ends and seen.seen remains false.
        if (box == nullptr || !box->isVisible()) {
            if (m_clock.elapsed() > 10000)
                m_timer.stop();  // no box came: the call did not block
            return;
        }
        // Stopped before the press, which may run nested events, so one presser deals with one box
        // only.
        m_timer.stop();
        seen.seen = true;
        seen.title = box->windowTitle();
        // Everything about the box is recorded before the press, while it is still open with its
        // window in place.
        seen.windowManagerName = WindowManagerName(*box);
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // Turns the default push button back into its enum value for comparison with the case
        // tables.
        seen.defaultButton = box->standardButton(box->defaultButton());
        seen.parent = box->parentWidget();
        if (m_press == QMessageBox::NoButton) {
            // Escape needs no button, so there is nothing to look up and the check for a missing
            // button must not fail.
            seen.buttonFound = true;
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (QAbstractButton* button = box->button(m_press)) {
            seen.buttonFound = true;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // The simulated press is handled before the call returns, so a box that accepted it is
        // hidden already. If the wanted button was missing nothing was pressed, and the box is
        // still visible here.
        seen.endedByPress = !box->isVisible();
        // A box the press did not end would hold the test for ever.
        if (!seen.endedByPress)
            box->done(-1);
    }

    QMessageBox::StandardButton m_press;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

constexpr QMessageBox::StandardButton kEscape = QMessageBox::NoButton;

// One row of the answer table: the MB_ flags passed in, the button to press, the ID the call has
// to return, and the buttons the box has to show.
struct AnswerCase {
    const char* name;
    UINT type;
    QMessageBox::StandardButton press;
    int want;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

// GoogleTest finds this overload through the argument's type and uses it to name the case in its
// output; otherwise it would print the struct's raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealBoxAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RealBoxAnswerTest, ThePressedButtonIsTheAnswer)
{
    ORRELIN_REQUIRE_DISPLAY();
    // With a message recorder installed this would not be a test of a real box, so none may be
    // active.
    ASSERT_EQ(CMessageRecorder::Current(), nullptr);
    const AnswerCase& c = GetParam();
    QWidget owner;
    BoxPresser presser(c.press);
    const int answer = WndMessageBox(&owner, QStringLiteral("Go on?"), QStringLiteral("Question"), c.type);
    // Ends the test here when no box ran; the comparisons below would only look at default values.
    ASSERT_TRUE(presser.seen.seen) << "no box ran";
    ASSERT_TRUE(presser.seen.buttonFound) << "the box has no such button";
    EXPECT_TRUE(presser.seen.endedByPress);
    EXPECT_EQ(answer, c.want);
    EXPECT_EQ(presser.seen.buttons, c.buttons);
    EXPECT_EQ(presser.seen.defaultButton, c.defaultButton);
    EXPECT_EQ(presser.seen.parent, &owner);
}

constexpr auto kOk = QMessageBox::Ok;
constexpr auto kCancel = QMessageBox::Cancel;
constexpr auto kYes = QMessageBox::Yes;
constexpr auto kNo = QMessageBox::No;

// Escape answers with Cancel where the box has one, with No in a Yes/No box and with OK when that
// is the only button. No row asks for another default, so the first button is expected to be it.
// One row adds an icon flag, which must not change the buttons.
INSTANTIATE_TEST_SUITE_P(
    Types, RealBoxAnswerTest,
    ::testing::Values(AnswerCase{"OkOk", MB_OK, kOk, IDOK, kOk, kOk},
                      AnswerCase{"OkEscape", MB_OK, kEscape, IDOK, kOk, kOk},
                      AnswerCase{"OkCancelOk", MB_OKCANCEL, kOk, IDOK, kOk | kCancel, kOk},
                      AnswerCase{"OkCancelCancel", MB_OKCANCEL, kCancel, IDCANCEL, kOk | kCancel, kOk},
                      AnswerCase{"OkCancelEscape", MB_OKCANCEL, kEscape, IDCANCEL, kOk | kCancel, kOk},
                      AnswerCase{"YesNoYes", MB_YESNO, kYes, IDYES, kYes | kNo, kYes},
                      AnswerCase{"YesNoNo", MB_YESNO, kNo, IDNO, kYes | kNo, kYes},
                      AnswerCase{"YesNoEscape", MB_YESNO, kEscape, IDNO, kYes | kNo, kYes},
                      AnswerCase{"YesNoCancelYes", MB_YESNOCANCEL | MB_ICONQUESTION, kYes, IDYES,
                                 kYes | kNo | kCancel, kYes},
                      AnswerCase{"YesNoCancelNo", MB_YESNOCANCEL, kNo, IDNO, kYes | kNo | kCancel, kYes},
                      AnswerCase{"YesNoCancelCancel", MB_YESNOCANCEL, kCancel, IDCANCEL, kYes | kNo | kCancel, kYes},
                      AnswerCase{"YesNoCancelEscape", MB_YESNOCANCEL, kEscape, IDCANCEL, kYes | kNo | kCancel, kYes}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealBoxTest, TheApplicationBoxIsTitledOwnedAndWarns)
{
    ORRELIN_REQUIRE_DISPLAY();
    CWinApp app(QStringLiteral("Orrelin"));
    QWidget main;
    // The box is opened without naming an owner; the application's main window is expected as its
    // parent.
    app.m_pMainWnd = &main;
    BoxPresser presser(QMessageBox::Ok);
    // Only the text is passed, so the title has to come from the application's name, and the
    // warning icon and the single OK from the defaults.
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Error connecting!!!")), IDOK);
    ASSERT_TRUE(presser.seen.seen);
    EXPECT_EQ(presser.seen.title, QStringLiteral("Orrelin"));
    EXPECT_EQ(presser.seen.text, QStringLiteral("Error connecting!!!"));
    EXPECT_EQ(presser.seen.icon, QMessageBox::Warning);
    EXPECT_EQ(presser.seen.parent, &main);
}

struct CaptionCase {
    const char* name;
    QString caption;
    UINT type;
    QString wantTitle;
    QMessageBox::Icon wantIcon;
};

void PrintTo(const CaptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealBoxCaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(RealBoxCaptionTest, ShowsTheCaptionAskedFor)
{
    ORRELIN_REQUIRE_DISPLAY();
    const CaptionCase& c = GetParam();
    // Gives the box a name to fall back on when no caption is passed.
    CWinApp app(QStringLiteral("Orrelin"));
    QWidget owner;
    BoxPresser presser(QMessageBox::Ok);
    EXPECT_EQ(WndMessageBox(&owner, QStringLiteral("Unable to Perform Operation"), c.caption, c.type), IDOK);
    ASSERT_TRUE(presser.seen.seen);
    EXPECT_EQ(presser.seen.title, c.wantTitle);
    // Compares the title as stored on the X server as well, since Qt's own windowTitle does not
    // show what the window manager gets to read.
    EXPECT_EQ(presser.seen.windowManagerName, c.wantTitle);
    EXPECT_EQ(presser.seen.icon, c.wantIcon);
}

// A null caption and an empty one differ: QString() falls back to the application's name, while ""
// asks for an empty title. In the wanted title the difference does not matter, because QString
// compares null and empty as equal.
INSTANTIATE_TEST_SUITE_P(
    Captions, RealBoxCaptionTest,
    ::testing::Values(
        CaptionCase{"NoneGiven", QString(), MB_OK, QStringLiteral("Orrelin"), QMessageBox::NoIcon},
        CaptionCase{"Empty", QStringLiteral(""), MB_ICONINFORMATION, QString(), QMessageBox::Information},
        CaptionCase{"Own", QStringLiteral("No Records"), MB_ICONINFORMATION, QStringLiteral("No Records"),
                    QMessageBox::Information}),
    [](const auto& info) { return std::string(info.param.name); });

// wantGoOn is the result of SaveModified, wantSaved whether the file exists afterwards, and
// wantModified whether the document still counts as changed.
struct SavePromptCase {
    const char* name;
    QMessageBox::StandardButton press;
    BOOL wantGoOn;
    bool wantSaved;
    BOOL wantModified;
};

void PrintTo(const SavePromptCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealSavePromptTest : public ::testing::TestWithParam<SavePromptCase> {};

// "Save changes to <title>?": Yes saves, No goes on without saving, Cancel keeps the
// document as it is.
TEST_P(RealSavePromptTest, TheAnswerDecides)
{
    ORRELIN_REQUIRE_DISPLAY();
    const SavePromptCase& c = GetParam();
    const QString path = TestEnv::Root() + QStringLiteral("/prompt-%1.orv").arg(QLatin1String(c.name));
    // A file left by an earlier run would look like a save in the No and Cancel cases.
    QFile::remove(path);
    KitDoc doc;
    doc.SetPathName(path, FALSE);
    doc.m_strText = QStringLiteral("kept");
    // The prompt is about unsaved changes, so the document has to be marked as changed before it
    // is asked.
    doc.SetModifiedFlag(TRUE);
    BoxPresser presser(c.press);
    EXPECT_EQ(doc.SaveModified(), c.wantGoOn);
    ASSERT_TRUE(presser.seen.seen);
    // The prompt names the file without its folder, although the document was given the full path.
    EXPECT_EQ(presser.seen.text, QStringLiteral("Save changes to prompt-%1.orv?").arg(QLatin1String(c.name)));
    EXPECT_EQ(presser.seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(presser.seen.icon, QMessageBox::Warning);
    EXPECT_EQ(doc.IsModified(), c.wantModified);
    EXPECT_EQ(doc.m_strText, QStringLiteral("kept"));
    ASSERT_EQ(QFile::exists(path), c.wantSaved);
    if (c.wantSaved) {
        // Reading into a second document shows that the text itself reached the file, not just
        // that a file was created.
        KitDoc reread;
        ASSERT_TRUE(reread.OnOpenDocument(path));
        EXPECT_EQ(reread.m_strText, QStringLiteral("kept"));
    }
}

// Yes and No both let the caller go on, but only Yes writes the file and clears the modified flag.
// Cancel returns FALSE and leaves the document changed and unsaved.
INSTANTIATE_TEST_SUITE_P(Answers, RealSavePromptTest,
                         ::testing::Values(SavePromptCase{"Yes", QMessageBox::Yes, TRUE, true, FALSE},
                                           SavePromptCase{"No", QMessageBox::No, TRUE, false, TRUE},
                                           SavePromptCase{"Cancel", QMessageBox::Cancel, FALSE, false, TRUE}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
