/*
 * Checks what the message boxes, beeps, wait cursor and string table report, and how the
 * application sees input before the widgets do. A CMessageRecorder on the stack catches boxes and
 * beeps while it lives and supplies the answers, so a test reads its fields instead of facing a
 * dialog. Without one, the offscreen platform answers by itself. The caption and owner of a box
 * depend on whether a CWinApp exists at that moment, so the lifetimes of these locals are part of
 * each test. The last tests send keys and clicks through PreTranslateMessage, which may eat them.
 */
#include "framework/messageservice.h"

#include "framework/afxres.h"
#include "framework/stringtable.h"
#include "framework/waitcursor.h"
#include "framework/winapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

namespace {

// The type passed in holds buttons and icon together; the recorder reports them apart, hence two
// expected values, with 0 for no icon.
struct IconCase {
    const char* name;
    UINT type;
    UINT wantType;
    UINT wantIcon;
};

class AfxMessageBoxIconTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(AfxMessageBoxIconTest, AnOkBoxWithoutIconWarns)
{
    const IconCase& c = GetParam();
    CMessageRecorder recorder;
    // Has to be alive during the call: the box takes its caption from the application and its
    // owner from m_pMainWnd.
    CWinApp app(QStringLiteral("Orrelin"));
    QWidget main;
    app.m_pMainWnd = &main;
    AfxMessageBox(QStringLiteral("text"), c.type);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.front().type, c.wantType);
    EXPECT_EQ(recorder.boxes.front().icon, c.wantIcon);
    EXPECT_EQ(recorder.boxes.front().owner, &main);
    EXPECT_EQ(recorder.boxes.front().caption, QStringLiteral("Orrelin"));
}

// The first and fourth cases show the limit of the default: a plain OK box gains the exclamation
// icon, while a yes/no box without an icon keeps none. An icon that was asked for is left alone.
INSTANTIATE_TEST_SUITE_P(Types, AfxMessageBoxIconTest,
                         ::testing::Values(IconCase{"Ok", MB_OK, MB_OK, MB_ICONEXCLAMATION},
                                           IconCase{"OkInformation", MB_OK | MB_ICONINFORMATION, MB_OK, MB_ICONINFORMATION},
                                           IconCase{"OkStop", MB_OK | MB_ICONSTOP, MB_OK, MB_ICONSTOP},
                                           IconCase{"YesNo", MB_YESNO, MB_YESNO, 0u},
                                           IconCase{"YesNoCancelQuestion", MB_YESNOCANCEL | MB_ICONQUESTION,
                                                    MB_YESNOCANCEL, MB_ICONQUESTION}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AfxMessageBoxTest, WithoutAnApplicationTheTitleComesFromTheStringTable)
{
    // Holds only if no earlier test left an application behind; otherwise the caption would come
    // from that one.
    ASSERT_EQ(AfxGetApp(), nullptr);
    CMessageRecorder recorder;
    AfxMessageBox(QStringLiteral("x"));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.front().caption, QStringLiteral("Orrelin"));
    EXPECT_EQ(recorder.boxes.front().owner, nullptr);
}

TEST(AfxMessageBoxTest, AStringIdReadsTheTableAndIsItsOwnHelpContext)
{
    CMessageRecorder recorder;
    // The number selects the text from the string table and, with no help id given, is also
    // recorded as the help context.
    AfxMessageBox(100u, MB_OK);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.front().text,
              QStringLiteral("OLE initialization failed.  Make sure that the OLE libraries are the correct version."));
    EXPECT_EQ(recorder.boxes.front().helpId, 100u);
}

TEST(WndMessageBoxTest, OwnedByTheWindowTitledByTheAppAndNoIconAdded)
{
    CMessageRecorder recorder;
    QWidget owner;
    // With the caption left out the application's title is used, and unlike AfxMessageBox no icon
    // is added.
    WndMessageBox(&owner, QStringLiteral("Unhandled Error "));
    WndMessageBox(&owner, QStringLiteral("x"), QStringLiteral("Find"), MB_OKCANCEL);
    ASSERT_EQ(recorder.boxes.size(), 2);
    EXPECT_EQ(recorder.boxes[0].owner, &owner);
    EXPECT_EQ(recorder.boxes[0].caption, QStringLiteral("Orrelin"));
    EXPECT_EQ(recorder.boxes[0].icon, 0u);
    EXPECT_EQ(recorder.boxes[1].caption, QStringLiteral("Find"));
    EXPECT_EQ(recorder.boxes[1].type, MB_OKCANCEL);
}

TEST(WndMessageBoxTest, AnEmptyCaptionAskedForStaysEmpty)
{
    CMessageRecorder recorder;
    CWinApp app(QStringLiteral("Orrelin"));
    QWidget owner;
    // An empty QString and a null one are different here: the first is a caption chosen by the
    // caller and is kept, the second means no caption was given and is replaced by the title.
    WndMessageBox(&owner, QStringLiteral("Unable to Perform Operation"), QStringLiteral(""), MB_ICONINFORMATION);
    WndMessageBox(&owner, QStringLiteral("x"), QString(), MB_OK);
    ASSERT_EQ(recorder.boxes.size(), 2);
    EXPECT_TRUE(recorder.boxes[0].caption.isEmpty());
    EXPECT_EQ(recorder.boxes[0].icon, MB_ICONINFORMATION);
    EXPECT_EQ(recorder.boxes[1].caption, QStringLiteral("Orrelin"));
}

struct UnattendedCase {
    const char* name;
    UINT type;
    int want;
};

class UnattendedAnswerTest : public ::testing::TestWithParam<UnattendedCase> {};

// Offscreen with no recorder nobody can answer: the box does not block and the answer
// that loses nothing comes back.
TEST_P(UnattendedAnswerTest, TheAnswerThatLosesNothing)
{
    // Both conditions are needed: on another platform a real box could block the run, and a
    // recorder would give its own answer.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    ASSERT_EQ(CMessageRecorder::Current(), nullptr);
    const UnattendedCase& c = GetParam();
    EXPECT_EQ(AfxMessageBox(QStringLiteral("unattended"), c.type), c.want);
    EXPECT_EQ(WndMessageBox(nullptr, QStringLiteral("unattended"), QString(), c.type), c.want);
}

// Cancel is the answer wherever the box has such a button, then No; a box with nothing but OK can
// only return IDOK.
INSTANTIATE_TEST_SUITE_P(Types, UnattendedAnswerTest,
                         ::testing::Values(UnattendedCase{"Ok", MB_OK, IDOK},
                                           UnattendedCase{"OkCancel", MB_OKCANCEL, IDCANCEL},
                                           UnattendedCase{"YesNoCancel", MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
                                           UnattendedCase{"YesNo", MB_YESNO, IDNO}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CMessageRecorderTest, AnswersFromTheQueueThenTheFunctionThenTheFirstButton)
{
    CMessageRecorder recorder;
    // One queued answer, used up by the first box. The next two find the queue empty and no
    // function set, so they get their first button, Yes and OK.
    recorder.answers = {IDNO};
    EXPECT_EQ(AfxMessageBox(QStringLiteral("1"), MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("2"), MB_YESNOCANCEL), IDYES);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("3"), MB_OKCANCEL), IDOK);
    // Consulted now because the queue is empty; it decides by the text of the box.
    recorder.answer = [](const MessageBoxRecord& box) { return box.text == QStringLiteral("4") ? IDCANCEL : IDOK; };
    EXPECT_EQ(AfxMessageBox(QStringLiteral("4"), MB_OKCANCEL), IDCANCEL);
    {
        // The innermost recorder sees the boxes while it lives.
        CMessageRecorder inner;
        AfxMessageBox(QStringLiteral("5"));
        EXPECT_EQ(inner.boxes.size(), 1);
        EXPECT_EQ(CMessageRecorder::Current(), &inner);
    }
    // The end of the inner recorder makes the outer one current again. Box "5" went to the inner
    // one alone, so the outer count stays at four.
    EXPECT_EQ(CMessageRecorder::Current(), &recorder);
    EXPECT_EQ(recorder.boxes.size(), 4);
}

TEST(CMessageRecorderTest, CountsBeeps)
{
    CMessageRecorder recorder;
    MessageBeep(MB_ICONEXCLAMATION);
    // A type that is no icon constant is counted too and kept unchanged in beepTypes.
    MessageBeep(0xFFFFFFFF);
    EXPECT_EQ(recorder.beeps, 2);
    EXPECT_EQ(recorder.beepTypes, (QList<UINT>{MB_ICONEXCLAMATION, 0xFFFFFFFF}));
    recorder.Clear();
    EXPECT_EQ(recorder.beeps, 0);
}

TEST(WaitCursorTest, NestsAndNeverGoesBelowZero)
{
    // The depth is shared by the whole program, so an unbalanced call in an earlier test would
    // show up here.
    ASSERT_EQ(AfxWaitCursorDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    AfxBeginWaitCursor();
    AfxBeginWaitCursor();
    EXPECT_EQ(AfxWaitCursorDepth(), 2);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Ends one of two levels; the cursor stays until the count reaches 0.
    AfxEndWaitCursor();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    AfxEndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    AfxEndWaitCursor();  // one too many: harmless
    EXPECT_EQ(AfxWaitCursorDepth(), 0);
    // Shows that the surplus end left no debt: had the depth dropped to -1, this call would only
    // bring it back to 0 and no wait cursor would appear.
    AfxBeginWaitCursor();
    EXPECT_EQ(AfxWaitCursorDepth(), 1);
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    AfxEndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(StringTableTest, ReadsTextsWithTheirLineBreaks)
{
    EXPECT_EQ(AfxLoadString(AFX_IDS_IDLEMESSAGE), QStringLiteral("For Help, press F1"));
    // One entry holds seven fields separated by line breaks. The second is empty and must survive,
    // because callers that pick a field by position would otherwise get the wrong one.
    EXPECT_EQ(AfxLoadString(128).split(QLatin1Char('\n')),
              (QStringList{"Orrelin", "", "Orrel", "Orrel Files (*.orv)", ".orv", "Orrelin.Document", "Orrel Document"}));
    EXPECT_EQ(AfxLoadString(32777), QStringLiteral("Switch Views\nSwitch"));
    EXPECT_TRUE(AfxHasString(57344));
    EXPECT_FALSE(AfxHasString(1));
    // An unknown id gives an empty text, which AfxHasString can tell apart from an entry that
    // exists.
    EXPECT_TRUE(AfxLoadString(1).isEmpty());
}

// Eats the first `eat` presses it is offered.
class FilterApp final : public CWinApp {
public:
    FilterApp() : CWinApp(QStringLiteral("Orrelin")) {}
    BOOL PreTranslateMessage(QObject*, QEvent* event) override
    {
        // Recorded before the decision, so offered lists the eaten events as well as those passed
        // on. TRUE stops the event; FALSE lets it go on to the widget.
        offered.append(event->type());
        if (eat > 0) {
            --eat;
            return TRUE;
        }
        return FALSE;
    }
    int eat = 0;
    QList<QEvent::Type> offered;
};

// Shows a window with an edit field and a button under a FilterApp. The window owns both widgets
// through its central widget, so the raw pointers are never deleted here. The application is
// declared first and so outlives the window.
class PreTranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        auto* central = new QWidget(&window);
        edit = new QLineEdit(central);
        edit->setGeometry(10, 10, 200, 30);
        button = new QPushButton(QStringLiteral("Go"), central);
        button->setGeometry(10, 50, 100, 30);
        window.setCentralWidget(central);
        window.show();
        window.activateWindow();
        // Focus and shortcuts need an active window, so the tests must not send keys before this;
        // the ASSERT ends the setup if activation never comes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    FilterApp app;
    QMainWindow window;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(PreTranslateTest, AnEatenKeyPressNeverReachesTheWidget)
{
    // The first key is lost and the second arrives, so the text is "b". Each keyClick also sends a
    // release, yet only the two presses appear in offered.
    app.eat = 1;
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_TRUE(edit->text().isEmpty());
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    // One offer per press, as a key press.
    EXPECT_EQ(app.offered, (QList<QEvent::Type>{QEvent::KeyPress, QEvent::KeyPress}));
}

TEST_F(PreTranslateTest, AnEatenKeyRunsNoShortcut)
{
    // (With a modifier, the modifier's own press would be the first one offered.)
    int runs = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::Key_F7));
    // The shortcut works only once the action belongs to the window. The application must be asked
    // before shortcuts are matched, or F7 would run the action although its press was eaten.
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++runs; });
    app.eat = 1;
    QTest::keyClick(edit, Qt::Key_F7);
    EXPECT_EQ(runs, 0);
    QTest::keyClick(edit, Qt::Key_F7);
    EXPECT_EQ(runs, 1);
}

TEST_F(PreTranslateTest, AnEatenClickDoesNotReachTheButton)
{
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    app.eat = 1;
    // Only the press is eaten, but without it the button never goes down, so the release that
    // follows makes no click.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(app.offered.count(QEvent::MouseButtonPress), 2);
    // Moves and releases are not offered.
    QTest::mouseMove(button, QPoint(5, 5));
    // The total still equals the two presses, so neither the move nor the earlier releases were
    // offered.
    EXPECT_EQ(app.offered.size(), 2);
}

}  // namespace
