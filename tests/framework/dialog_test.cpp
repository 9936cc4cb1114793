/*
 * Runs modal dialogs without a user: a test registers a tab-separated template table, queues
 * lambdas on a CDialogAnswerer, calls DoModal and then checks the returned code, the dialog's
 * members and the recorded message boxes. Each lambda plays the user for one stop of the dialog,
 * and a dialog that stays open after one takes the next. The answerer has to exist before DoModal,
 * because a run without one is cancelled before the dialog starts. Registered tables outlive a
 * dialog, so the tests withdraw theirs by registering a null string under the same id.
 */
#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialog.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/messageservice.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

namespace {

constexpr UINT kTemplate = 950;

// The first line gives id, caption, width, height, font, point size and styles. Each further line
// gives kind, id, text, x, y, width, height and styles. Ids 1 and 2 are IDOK and IDCANCEL, which
// is why those two buttons need no entry in the command map.
const QString kTable = QStringLiteral(
    "template\t950\tSearch\t160\t60\tMS Sans Serif\t8\tpopup,caption\n"
    "edit\t1039\t\t7\t7\t90\t12\tborder,tabstop\n"
    "checkbox\t1043\tWhole Word Only\t7\t24\t90\t10\ttabstop\n"
    "pushbutton\t1050\tMore\t7\t40\t40\t14\ttabstop\n"
    "pushbutton\t1\tOK\t103\t7\t50\t14\tdefault,tabstop\n"
    "pushbutton\t2\tCancel\t103\t24\t50\t14\ttabstop\n");

class SearchDialog final : public CDialog {
public:
    SearchDialog() : CDialog(kTemplate) { MapCommand(1050, [this] { ++m_nMore; }); }
    // One routine serves both directions: it fills the controls from the members when the dialog
    // starts and the members from the controls on OK.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 1039, m_strText);
        // This call names no control, so it has to follow the DDX_Text of the field it limits; a
        // failure puts the focus back on that field.
        DDV_MaxChars(dx, m_strText, 5);
        DDX_Check(dx, 1043, m_nWhole);
    }
    BOOL OnInitDialog() override
    {
        // Counted apart from the base call, which loads the members into the controls, so a test
        // can tell a dialog that started from one refused earlier.
        ++m_nInits;
        return CDialog::OnInitDialog();
    }
    QString m_strText;
    int m_nWhole = 0;
    int m_nMore = 0;
    int m_nInits = 0;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { CDialogTemplate::Register(kTemplate, kTable); }
    void TearDown() override { CDialogTemplate::Register(kTemplate, QString()); }
    // Collects the message boxes raised during a test, so that their number and text can be
    // checked afterwards.
    CMessageRecorder recorder;
};

// Gives null when the control is not a push button, as for the check box 1043.
QPushButton* Button(CDialog& d, int id)
{
    return qobject_cast<QPushButton*>(d.GetDlgItem(id));
}

}  // namespace

TEST_F(DialogTest, OkExchangesTheControlsIntoTheMembers)
{
    CDialogAnswerer answerer;
    SearchDialog dialog;
    dialog.m_strText = "abc";
    dialog.m_nWhole = 1;
    // Must be queued before DoModal, which returns after the dialog has ended. An ASSERT in here
    // leaves just the lambda, not the test.
    answerer.answers += [](CDialog& d) {
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(1039));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "abc");  // loaded by OnInitDialog
        EXPECT_TRUE(qobject_cast<QCheckBox*>(d.GetDlgItem(1043))->isChecked());
        EXPECT_EQ(d.windowTitle(), "Search");
        edit->setText("xy");
        qobject_cast<QCheckBox*>(d.GetDlgItem(1043))->setChecked(false);
        Button(d, IDOK)->click();
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The text went from "abc" in the member to the edit, was changed to "xy" there, and came back
    // on OK. The check box made the same trip from 1 to 0.
    EXPECT_EQ(dialog.m_strText, "xy");
    EXPECT_EQ(dialog.m_nWhole, 0);
    EXPECT_EQ(dialog.m_nInits, 1);
    EXPECT_EQ(answerer.opened, QList<UINT>{kTemplate});
    EXPECT_EQ(answerer.unanswered, 0);
    // "xy" has 2 characters against a limit of 5, so validation raises no message.
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

TEST_F(DialogTest, ValidationFailureKeepsTheDialogOpen)
{
    CDialogAnswerer answerer;
    SearchDialog dialog;
    // 12 characters against a limit of 5.
    dialog.m_strText = "far too long";  // the limit stops typing, not a longer text already there
    answerer.answers += [](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(1039), "far too long");
        Button(d, IDOK)->click();
    };
    // OK failed validation and left the same dialog running, so this second answer goes to it and
    // not to a new dialog. Without it the dialog would count as unanswered.
    answerer.answers += [](CDialog& d) {
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(qApp->focusWidget(), d.GetDlgItem(1039));
        Button(d, IDCANCEL)->click();
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.at(0).text, "Enter no more than 5 characters.");
    EXPECT_EQ(dialog.m_strText, "far too long");
}

TEST_F(DialogTest, LimitStopsTypingPastIt)
{
    CDialogAnswerer answerer;
    SearchDialog dialog;
    answerer.answers += [](CDialog& d) {
        // Eight keys are sent and the last three are dropped by the limit. The five that remain
        // pass validation, since the check refuses more than 5, not 5 itself.
        QTest::keyClicks(d.GetDlgItem(1039), "abcdefgh");
        EXPECT_EQ(d.GetDlgItemText(1039), "abcde");
        d.OnOK();
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strText, "abcde");
}

TEST_F(DialogTest, OtherButtonsRouteToTheCommandMapAndEscapeCancels)
{
    CDialogAnswerer answerer;
    SearchDialog dialog;
    answerer.answers += [](CDialog& d) {
        // 1050 is neither IDOK nor IDCANCEL, so a click runs the handler mapped in the constructor
        // and leaves the dialog open for the next one.
        Button(d, 1050)->click();
        Button(d, 1050)->click();
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nMore, 2);
}

TEST_F(DialogTest, ReturnPressesTheDefaultButton)
{
    CDialogAnswerer answerer;
    SearchDialog dialog;
    // The key goes to the edit, not to a button; the dialog has to pass it on to the button with
    // the default style, here OK.
    answerer.answers += [](CDialog& d) { QTest::keyClick(d.GetDlgItem(1039), Qt::Key_Return); };
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(DialogTest, UnansweredDialogsAreCancelledAndCounted)
{
    CDialogAnswerer answerer;
    SearchDialog dialog;
    // No answer is queued, so the answerer cancels the dialog itself. OnInitDialog has still run,
    // which is why the count below reaches 2 after the second run.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(answerer.unanswered, 1);
    // The controls are kept: a second run reuses them.
    answerer.answers += [](CDialog& d) { d.EndDialog(42); };
    // EndDialog's argument comes back unchanged from DoModal, whether or not it is a standard
    // button id.
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.m_nInits, 2);
}

// Unlike a dialog left unanswered, this one does not even reach OnInitDialog: m_nInits stays 0. A
// test that forgets its answerer therefore gets IDCANCEL instead of hanging.
TEST_F(DialogTest, WithoutAnAnswererOffscreenNothingBlocks)
{
    SearchDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nInits, 0);
}

TEST_F(DialogTest, MissingTemplate)
{
    CDialogAnswerer answerer;
    CDialog dialog(424242);
    // A template that can't be loaded gives -1, distinct from IDCANCEL, and the answerer does not
    // see a dialog open.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(answerer.opened.isEmpty());
}

namespace {

constexpr UINT kPictureTemplate = 951;

// 1030 and 1033 carry the notify style, 1031 and 1032 do not; the test compares the two pairs.
const QString kPictureTable = QStringLiteral(
    "template\t951\tPicture\t200\t100\tMS Sans Serif\t8\tpopup,caption\n"
    "picture\t1030\t\t7\t7\t80\t60\tblackframe,notify,clientedge\n"
    "picture\t1031\t\t100\t7\t80\t60\tblackframe\n"
    "static\t1032\tPlain text\t7\t80\t80\t8\tleft\n"
    "static\t1033\tNotifying text\t100\t80\t80\t8\tleft,notify\n");

class PictureDialog final : public CDialog {
public:
    PictureDialog() : CDialog(kPictureTemplate)
    {
        MapCommand(1030, [this] { ++m_nPictureClicks; });
        // 1031 lacks the notify style, so this handler is expected not to run; it is mapped so
        // that a wrongly sent click would show up in the count.
        MapCommand(1031, [this] { ++m_nOtherCommands; });
        MapCommand(1033, [this] { ++m_nTextClicks; });
    }
    int m_nPictureClicks = 0;
    int m_nTextClicks = 0;
    int m_nOtherCommands = 0;
    QList<Qt::MouseButton> m_presses;

protected:
    // Qt hands a press that a child ignores to its parent, so this records the presses the
    // controls let through, in order.
    void mousePressEvent(QMouseEvent* event) override
    {
        m_presses += event->button();
        CDialog::mousePressEvent(event);
    }
};

}  // namespace

TEST(DialogStaticTest, NotifyingStaticsTakeTheirClicksOthersLetPressesThrough)
{
    CDialogTemplate::Register(kPictureTemplate, kPictureTable);
    CDialogAnswerer answerer;
    PictureDialog dialog;
    answerer.answers += [](CDialog& d) {
        const QPoint inside(10, 10);
        QTest::mouseClick(d.GetDlgItem(1030), Qt::LeftButton, {}, inside);
        // A notifying picture keeps the right button's press to itself but does not report it: the
        // click count stays at 1 and the dialog sees no press.
        QTest::mouseClick(d.GetDlgItem(1030), Qt::RightButton, {}, inside);
        QTest::mouseClick(d.GetDlgItem(1033), Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(d.GetDlgItem(1031), Qt::LeftButton, {}, inside);
        QTest::mouseClick(d.GetDlgItem(1032), Qt::RightButton, {}, QPoint(3, 3));
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    CDialogTemplate::Register(kPictureTemplate, QString());
    EXPECT_EQ(dialog.m_nPictureClicks, 1);
    EXPECT_EQ(dialog.m_nTextClicks, 1);
    EXPECT_EQ(dialog.m_nOtherCommands, 0);
    // Only the presses on the controls without the notify style reached the dialog.
    EXPECT_EQ(dialog.m_presses, (QList<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton}));
}

namespace {

constexpr UINT kChoiceTemplate = 952;

const QString kChoiceTable = QStringLiteral(
    "template\t952\tChoice\t160\t70\tMS Sans Serif\t8\tpopup,caption\n"
    "checkbox\t1043\tWhole Word Only\t7\t7\t90\t10\ttabstop\n"
    "radiobutton\t1040\tUp\t7\t24\t40\t10\tgroup,tabstop\n"
    "radiobutton\t1041\tDown\t50\t24\t40\t10\t\n"
    "pushbutton\t1\tOK\t103\t7\t50\t14\tdefault,group,tabstop\n");

// Counts the click notifications of its check box and radio buttons.
class ChoiceDialog final : public CDialog {
public:
    ChoiceDialog() : CDialog(kChoiceTemplate)
    {
        // The id is captured by value, since the handlers run long after the loop has ended.
        for (int id : {1040, 1041, 1043})
            MapCommand(static_cast<UINT>(id), [this, id] { ++clicks[id]; });
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Check(dx, 1043, m_nWhole); }
    BOOL OnInitDialog() override
    {
        // The base call comes first: it loads m_nWhole into the check box. Neither that nor the
        // setChecked below may count as a click.
        CDialog::OnInitDialog();
        qobject_cast<QAbstractButton*>(GetDlgItem(1041))->setChecked(true);  // the program's own
        return TRUE;
    }
    int m_nWhole = 1;
    // An id enters the map with its first click, so an empty map means no notification at all.
    // Reading a missing id with [] would add a zero entry and upset the comparison with the
    // expected maps.
    QMap<int, int> clicks;
};

// Changes the button through its accessibility interface, with no mouse or key event. A failed
// ASSERT returns from this helper alone, so the caller goes on to its own checks.
void Toggle(QWidget* button)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

}  // namespace

// A check or radio button changed by the mouse, a key or an assistive tool's Toggle action
// tells the dialog once, as a click; the radio button turned off by its neighbour and the
// program's own setting while the dialog starts tell nothing.
TEST_F(DialogTest, CheckAndRadioButtonsTellEveryChangeAsAClick)
{
    CDialogTemplate::Register(kChoiceTemplate, kChoiceTable);
    CDialogAnswerer answerer;
    ChoiceDialog dialog;
    // Holds a copy of the counts after each step, so a notification that comes twice or late is
    // pinned to the step that caused it.
    QList<QMap<int, int>> seen;
    answerer.answers += [&seen](CDialog& d) {
        auto& choice = static_cast<ChoiceDialog&>(d);
        auto* whole = qobject_cast<QAbstractButton*>(d.GetDlgItem(1043));
        auto* up = qobject_cast<QAbstractButton*>(d.GetDlgItem(1040));
        auto* down = qobject_cast<QAbstractButton*>(d.GetDlgItem(1041));
        seen += choice.clicks;  // after the start: nothing
        // Turning Up on turns Down off, as they share a group, yet just 1040 gains a click.
        Toggle(up);
        EXPECT_TRUE(up->isChecked());
        EXPECT_FALSE(down->isChecked());
        seen += choice.clicks;
        Toggle(whole);
        EXPECT_FALSE(whole->isChecked());
        seen += choice.clicks;
        QTest::mouseClick(down, Qt::LeftButton);
        EXPECT_TRUE(down->isChecked());
        seen += choice.clicks;
        QTest::mouseClick(down, Qt::LeftButton);  // already on: still a click
        seen += choice.clicks;
        whole->setFocus();
        QTest::keyClick(whole, Qt::Key_Space);
        EXPECT_TRUE(whole->isChecked());
        seen += choice.clicks;
        Button(d, IDOK)->click();
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    using Clicks = QMap<int, int>;
    const QList<Clicks> expected = {
        Clicks{},
        Clicks{{1040, 1}},
        Clicks{{1040, 1}, {1043, 1}},
        Clicks{{1040, 1}, {1041, 1}, {1043, 1}},
        Clicks{{1040, 1}, {1041, 2}, {1043, 1}},
        Clicks{{1040, 1}, {1041, 2}, {1043, 2}},
    };
    EXPECT_EQ(seen, expected);
    // The check box started on, was toggled off and then on again by the space key, so OK stores
    // 1.
    EXPECT_EQ(dialog.m_nWhole, 1);
    CDialogTemplate::Register(kChoiceTemplate, QString());
}

// A dialog larger than the screen fits it: a little too large, it is drawn smaller with
// every control in view; far too large to be read so, it scrolls, and the button that takes
// the focus comes into view and can be clicked.
TEST_F(DialogTest, DialogLargerThanTheScreenFitsItWithItsButtonsReachable)
{
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const CDialogTemplate probe = CDialogTemplate::Parse(QStringLiteral("template\t953\tBig\t4\t8\tMS Sans Serif\t8\t\n"));
    const QSize unit = probe.SizeInPixels();  // one base unit each way
    // A little too large: 1.15 screens wide at the template's own size.
    const int wide = screen.width() * 115 / 100 * 4 / unit.width();
    // One screen height in dialog units. With a screen of 800 by 600 and a unit of 6 by 13 pixels,
    // wide is 920 * 4 / 6 = 613 and tall is 4800 / 13 = 369. The first case halves tall, so just
    // its width is too large; the second is about 4.6 screens wide and 4 high.
    const int tall = screen.height() * 8 / unit.height();
    const struct {
        const char* name;
        int w, h;
        bool scrolled;
    } cases[] = {{"a little too large", wide, tall / 2, false}, {"far too large", wide * 4, tall * 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // OK sits in the far corner, 7 units from the right and bottom edges (57 = 50 + 7, 21 = 14
        // + 7), where it is the first thing lost if the dialog doesn't fit.
        CDialogTemplate::Register(953, QStringLiteral("template\t953\tBig\t%1\t%2\tMS Sans Serif\t8\tpopup,caption\n"
                                                      "static\t-1\tTop left\t7\t7\t60\t8\t\n"
                                                      "pushbutton\t1\tOK\t%3\t%4\t50\t14\tdefault,tabstop\n")
                                           .arg(c.w)
                                           .arg(c.h)
                                           .arg(c.w - 57)
                                           .arg(c.h - 21));
        CDialogAnswerer answerer;
        CDialog dialog(953);
        bool checked = false;
        answerer.answers += [&](CDialog& d) {
            EXPECT_LE(d.width(), screen.width());
            EXPECT_LE(d.height(), screen.height());
            QPushButton* ok = Button(d, IDOK);
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(d.findChild<QScrollArea*>() != nullptr, c.scrolled);
            if (c.scrolled) {
                // Qt gives the keyboard focus to a widget in the active window, and scrolling to
                // the button depends on it getting the focus.
                QApplication::setActiveWindow(&d);
                ok->setFocus(Qt::TabFocusReason);
                EXPECT_EQ(d.font().pointSize(), 8);  // its own size, not unreadably small
            } else {
                // Compared as a fraction, because a slightly reduced font may not have a whole
                // point size.
                EXPECT_LT(d.font().pointSizeF(), 8.0);
            }
            // Mapped to the dialog, because inside a scroll area the button's own position is
            // relative to another parent.
            const QRect onDialog(ok->mapTo(&d, QPoint(0, 0)), ok->size());
            EXPECT_TRUE(d.rect().contains(onDialog)) << onDialog.x() << "," << onDialog.y();
            // The visible region is clipped by the parents, so equality means no part of the
            // button is cut off by the scroll area's edge.
            EXPECT_EQ(ok->visibleRegion().boundingRect(), ok->rect());
            checked = true;
            QTest::mouseClick(ok, Qt::LeftButton);
        };
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(checked);
    }
    CDialogTemplate::Register(953, QString());
}
