#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/formview.h"
#include "framework/messageservice.h"
#include "framework/controls/richeditctrl.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace {

constexpr UINT kForm = 960;

const QString kTable = QStringLiteral(
    "template\t960\t\t120\t80\tMS Sans Serif\t8\tchild\n"
    "richedit\t1031\t\t5\t5\t100\t30\tmultiline,wantreturn,border,tabstop\n"
    "pushbutton\t1002\t&Run\t5\t40\t50\t14\ttabstop\n"
    "pushbutton\t1033\t&Clear\t60\t40\t50\t14\ttabstop,disabled\n");

class Form final : public CFormView {
public:
    Form() : CFormView(kForm) { MapCommand(1002, [this] { ++m_nRuns; }); }
    void DoDataExchange(CDataExchange* dx) override
    {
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

    form.OnInitialUpdate();
    ASSERT_EQ(form.m_editQuery, form.GetDlgItem(1031));
    EXPECT_EQ(form.GetDlgItemText(1031), "select 1");
    form.SetDlgItemText(1031, "select 2");
    EXPECT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(form.m_strQuery, "select 2");

    qobject_cast<QPushButton*>(form.GetDlgItem(1002))->click();
    EXPECT_EQ(form.m_nRuns, 1);
    qobject_cast<QPushButton*>(form.GetDlgItem(1033))->click();  // disabled: no command
    EXPECT_EQ(form.m_nRuns, 1);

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
