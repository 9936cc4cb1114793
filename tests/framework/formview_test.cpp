/*
 * Builds a form view from a dialog template held as text and checks the whole round trip: creating
 * the controls, exchanging data between controls and members, routing button clicks and resizing.
 * Form supplies the exchange and a command counter, while the fixture registers the template
 * before a test and replaces it afterwards. Create has to come first, then OnInitialUpdate, which
 * binds the control pointer and fills the controls; UpdateData(TRUE) can then read them back.
 * Boxes raised by a failed validation land in the fixture's recorder.
 */
#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/formview.h"
#include "framework/messageservice.h"
#include "framework/controls/richeditctrl.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <utility>

namespace {

constexpr UINT kForm = 960;

const QString kTable = QStringLiteral(
    "template\t960\t\t120\t80\tMS Sans Serif\t8\tchild\n"
    "richedit\t1031\t\t5\t5\t100\t30\tmultiline,wantreturn,border,tabstop\n"
    "pushbutton\t1002\t&Run\t5\t40\t50\t14\ttabstop\n"
    "pushbutton\t1033\t&Clear\t60\t40\t50\t14\ttabstop,disabled\n");

class Form final : public CFormView {
public:
    // The command is mapped in the constructor, so it is in place before Create makes the button
    // with id 1002.
    Form() : CFormView(kForm) { MapCommand(1002, [this] { ++m_nRuns; }); }
    void DoDataExchange(CDataExchange* dx) override
    {
        // Binding comes first, then the text, then the limit: the length check must see the string
        // that DDX_Text has just read from the control, not the one from the previous exchange.
        DDX_Control(dx, 1031, m_editQuery);
        DDX_Text(dx, 1031, m_strQuery);
        DDV_MaxChars(dx, m_strQuery, m_nMax);
    }
    CRichEditCtrl* m_editQuery = nullptr;
    QString m_strQuery = "select 1";
    int m_nMax = 100;
    int m_nRuns = 0;
};

class FormViewTest : public ::testing::Test {
protected:
    void SetUp() override { CDialogTemplate::Register(kForm, kTable); }
    // Replaces the table under the same id, so that the longer one registered by the growth test
    // does not carry over into the next test.
    void TearDown() override { CDialogTemplate::Register(kForm, QString()); }
    CMessageRecorder recorder;
};

}  // namespace

TEST_F(FormViewTest, BuildsTheTemplateExchangesAndRoutesButtons)
{
    QWidget pane;
    Form form;
    ASSERT_TRUE(form.Create(QString(), 0, QRect(), &pane, 59648, nullptr));
    EXPECT_EQ(form.FormSize(), CDialogTemplate::Load(kForm).SizeInPixels());
    ASSERT_NE(form.GetDlgItem(1031), nullptr);
    EXPECT_EQ(form.GetDlgItem(1031)->parentWidget(), form.FormWidget());  // the scrolling form inside the view

    // The first exchange runs here: m_editQuery is null until now, and "select 1" goes from the
    // member to the control.
    form.OnInitialUpdate();
    ASSERT_EQ(form.m_editQuery, form.GetDlgItem(1031));
    EXPECT_EQ(form.GetDlgItemText(1031), "select 1");
    // Changes the control only; m_strQuery follows when UpdateData(TRUE) reads it back.
    form.SetDlgItemText(1031, "select 2");
    EXPECT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(form.m_strQuery, "select 2");

    qobject_cast<QPushButton*>(form.GetDlgItem(1002))->click();
    EXPECT_EQ(form.m_nRuns, 1);
    qobject_cast<QPushButton*>(form.GetDlgItem(1033))->click();  // disabled: no command
    EXPECT_EQ(form.m_nRuns, 1);

    // The control still holds "select 2", 8 characters, so a limit of 3 makes the validation fail
    // and raise one box.
    form.m_nMax = 3;
    EXPECT_FALSE(form.UpdateData(TRUE));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.at(0).text, "Enter no more than 3 characters.");
}

TEST_F(FormViewTest, MissingTemplateFailsTheCreation)
{
    QWidget pane;
    CFormView form(424243);
    EXPECT_FALSE(form.Create(QString(), 0, QRect(), &pane, 59648, nullptr));
}

TEST_F(FormViewTest, ControlsNamedInTheGrowthRulesFollowALargerView)
{
    // Must be registered before Create reads it. Both added controls have the id -1, so a growth
    // rule can tell them apart only by their text.
    CDialogTemplate::Register(kForm, kTable + QStringLiteral("groupbox\t-1\tFrame\t2\t2\t110\t60\t\n"
                                                             "static\t-1\tFrame too\t5\t60\t40\t8\t\n"));
    QWidget pane;
    Form form;
    ASSERT_TRUE(form.Create(QString(), 0, QRect(), &pane, 59648, nullptr));
    const QSize size = form.FormSize();
    pane.show();
    form.show();
    // The view starts at exactly the template's size, so the rectangles gathered below are the
    // unstretched places that later sizes are compared with.
    form.resize(size);
    QWidget* box = nullptr;
    QList<std::pair<QWidget*, QRect>> before;
    for (QWidget* w : form.FormWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        before.append({w, w->geometry()});
        if (w->metaObject()->className() == QByteArray("QGroupBox"))
            box = w;
    }
    ASSERT_NE(box, nullptr);

    // Set after the form is built; a rule naming no control changes nothing.
    form.SetFormGrowth({{1031, {}, Qt::Horizontal}, {-1, QStringLiteral("Frame"), Qt::Horizontal | Qt::Vertical},
                        {4711, {}, Qt::Vertical}});
    const QSize extra(50, 30);
    form.resize(size + extra);
    EXPECT_EQ(form.FormWidget()->size(), size + extra);
    for (const auto& [control, was] : before) {
        SCOPED_TRACE(GetDlgCtrlId(control));
        // With 50 by 30 extra, control 1031 gets 50 more in width, the group box 50 by 30 more,
        // and the rest, including the other control with id -1, must not move.
        QRect expected = was;
        if (control == form.GetDlgItem(1031))
            expected.setWidth(was.width() + extra.width());
        else if (control == box)
            expected.setSize(was.size() + extra);
        EXPECT_EQ(control->geometry(), expected);
    }

    // Smaller than the template: the form keeps the template's size and places, and scrolls.
    form.resize(size - QSize(20, 20));
    EXPECT_EQ(form.FormWidget()->size(), size);
    for (const auto& [control, was] : before)
        EXPECT_EQ(control->geometry(), was);

    // Without rules the form keeps the template's size in a larger view.
    form.SetFormGrowth({});
    form.resize(size + extra);
    EXPECT_EQ(form.FormWidget()->size(), size);
    for (const auto& [control, was] : before)
        EXPECT_EQ(control->geometry(), was);
}
