/*
 * Tests the functions that move values between dialog controls and variables. A form with one
 * control of each kind is built from a text template on a plain widget, so no dialog has to run.
 * The same call works both ways: an exchange made with TRUE reads the control into the variable,
 * one made with FALSE writes the variable to the control. A control that is missing or of the
 * wrong kind raises CNotSupportedException.
 */
#include "framework/controls/combobox.h"
#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/messageservice.h"
#include "framework/controls/richeditctrl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace {

// The second field of a control row is the id that the tests use, the third its text. Fields are
// separated by tabs, so the empty ones must stay.
const QString kTable = QStringLiteral(
    "template\t951\tX\t200\t100\tMS Sans Serif\t8\t\n"
    "edit\t1\tedit text\t0\t0\t50\t12\t\n"
    "richedit\t2\t\t0\t15\t50\t30\tmultiline\n"
    "static\t3\tlabel\t0\t50\t50\t8\t\n"
    "pushbutton\t4\t&Run\t60\t0\t50\t14\t\n"
    "combobox\t5\t\t60\t20\t50\t40\tdropdownlist\n"
    "combobox\t6\t\t60\t40\t50\t40\t\n"
    "checkbox\t7\tcheck\t60\t60\t50\t10\t\n"
    "groupbox\t8\tgroup\t120\t0\t50\t50\t\n");

// Parses the template anew for each test, so no test sees texts or check marks left by another.
struct Form {
    Form() { CDialogTemplate::Parse(kTable).Build(&widget); }
    QWidget widget;
};

}  // namespace

TEST(DataExchange, TextOfEveryTextControlBothWays)
{
    Form form;
    struct Case {
        int id;
        QString initial;
        QString set;
        QString after;  // what the control shows after the load
    };
    const Case cases[] = {
        {1, "edit text", "typed", "typed"},
        {2, "", "line 1\nline 2", "line 1\nline 2"},
        {3, "label", "42", "42"},
        {4, "&Run", "&Stop", "&Stop"},
        {6, "", "free text", "free text"},
        {8, "group", "Tables", "Tables"},
    };
    for (const Case& c : cases) {
        QString value;
        CDataExchange save(&form.widget, TRUE);
        DDX_Text(&save, c.id, value);
        // The first read must give the text from the template, before anything is loaded.
        EXPECT_EQ(value, c.initial) << c.id;
        value = c.set;
        CDataExchange load(&form.widget, FALSE);
        DDX_Text(&load, c.id, value);
        EXPECT_EQ(GetControlText(FindDlgItem(&form.widget, c.id)), c.after) << c.id;
    }
    // A drop-down list shows only its entries.
    auto* list = qobject_cast<CComboBox*>(FindDlgItem(&form.widget, 5));
    list->AddString("one");
    list->AddString("two");
    // Selects "two", so that the load of "one" below would show if it had any effect. Although
    // "one" is an entry, DDX_Text leaves the selection of such a list alone.
    list->SetCurSel(1);
    QString value;
    CDataExchange save(&form.widget, TRUE);
    DDX_Text(&save, 5, value);
    EXPECT_EQ(value, "two");
    value = "one";
    CDataExchange load(&form.widget, FALSE);
    DDX_Text(&load, 5, value);
    EXPECT_EQ(list->GetWindowText(), "two");
}

TEST(DataExchange, CheckAndMissingControls)
{
    Form form;
    int check = 1;
    CDataExchange load(&form.widget, FALSE);
    DDX_Check(&load, 7, check);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(FindDlgItem(&form.widget, 7))->isChecked());
    // Changed behind the variable's back: check still holds 1, so the 0 after the save can only
    // come from the control.
    qobject_cast<QCheckBox*>(FindDlgItem(&form.widget, 7))->setChecked(false);
    CDataExchange save(&form.widget, TRUE);
    DDX_Check(&save, 7, check);
    EXPECT_EQ(check, 0);

    QString text;
    // The template has no control 99.
    EXPECT_THROW(DDX_Text(&save, 99, text), CNotSupportedException);
    EXPECT_THROW(DDX_Check(&save, 1, check), CNotSupportedException);  // not a button
    QLineEdit* edit = nullptr;
    EXPECT_THROW(DDX_Control(&save, 3, edit), CNotSupportedException);  // wrong kind
    // For DDX_Control the variable is the pointer itself: it receives the existing control when
    // the kind matches.
    DDX_Control(&save, 1, edit);
    EXPECT_EQ(edit, FindDlgItem(&form.widget, 1));
}

TEST(DataExchange, MaxCharsTellsTheUserAndFails)
{
    Form form;
    CMessageRecorder recorder;
    QString value = "123456";
    CDataExchange save(&form.widget, TRUE);
    // The save overwrites "123456" with the control's "edit text". That is 9 characters, so a
    // limit of 9 just passes and a limit of 5 fails.
    DDX_Text(&save, 1, value);
    EXPECT_NO_THROW(DDV_MaxChars(&save, value, 9));
    EXPECT_TRUE(recorder.boxes.isEmpty());
    // The user is told first, then the exception ends the exchange; the caller has no result to
    // check.
    EXPECT_THROW(DDV_MaxChars(&save, value, 5), CUserException);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.at(0).text, "Enter no more than 5 characters.");
    EXPECT_EQ(recorder.boxes.at(0).type, MB_OK);
    EXPECT_EQ(recorder.boxes.at(0).icon, MB_ICONEXCLAMATION);
}
