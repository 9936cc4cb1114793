/*
 * Follows a dialog template from its text table to live widgets. Parse turns the table into a
 * header and a list of controls, the template's font sets the size of a dialog unit, and Build
 * creates one widget per control under a given parent, where FindDlgItem looks them up by id. Load
 * finds a table by id, with registered tables ahead of resources; that registry is shared state,
 * so tests withdraw what they add. The last test takes a loaded form and checks how its count
 * fields resize.
 */
#include "framework/controls/combobox.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/exceptions.h"
#include "framework/controls/richeditctrl.h"
#include "framework/controls/staticctrl.h"
#include "framework/dialogs/dataexchange.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <cstring>
#include <memory>

namespace {

// Fields are tab-separated; the table is written with \t to keep the tabs visible.
const QString kTable = QStringLiteral(
    "# a small form\n"
    "template\t900\tSample\t200\t100\tMS Sans Serif\t8\tchild\n"
    "edit\t10\tname\t7\t7\t80\t12\tborder,tabstop\n"
    "pushbutton\t11\t&Go\t100\t7\t50\t14\ttabstop,default,disabled\n"
    "static\t-1\tCount:\t7\t30\t30\t8\t\n"
    "static\t12\t\t40\t30\t30\t8\tright,staticedge\n"
    "groupbox\t-1\tBox\t5\t25\t190\t60\tflat\n"
    "richedit\t13\t\t7\t45\t180\t30\tmultiline,wantreturn,vscroll,hscroll,border,tabstop\n"
    "richedit\t14\t\t7\t80\t180\t10\tmultiline,readonly,vscroll\n"
    "combobox\t15\t\t100\t30\t80\t60\tdropdownlist,sort,vscroll,tabstop\n"
    "checkbox\t16\tCheck\t7\t92\t50\t8\ttabstop\n"
    "edit\t17\t\t60\t92\t50\t8\tpassword,readonly\n"
    "radiobutton\t18\tLine\\nTwo\t120\t92\t50\t8\tgroup,tabstop\n"
    "listbox\t19\t\t150\t92\t40\t8\tsort\n");

// The position of a line in the table, leaving out the comment and the header, is the control's
// index both in controls and in the list returned by Build. Inserting a line shifts the indexes
// used below.
CDialogTemplate Sample()
{
    return CDialogTemplate::Parse(kTable);
}

}  // namespace

TEST(DialogTemplate, ParsesHeaderAndControls)
{
    const CDialogTemplate t = Sample();
    EXPECT_EQ(t.id, 900u);
    EXPECT_EQ(t.caption, "Sample");
    EXPECT_EQ(t.w, 200);
    EXPECT_EQ(t.h, 100);
    EXPECT_EQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.styles, QStringList{"child"});
    // The line starting with # is skipped and the header is not a control, which leaves 12.
    ASSERT_EQ(t.controls.size(), 12);
    const DialogControl& go = t.controls.at(1);
    EXPECT_EQ(go.kind, "pushbutton");
    EXPECT_EQ(go.id, 11);
    EXPECT_EQ(go.text, "&Go");
    EXPECT_EQ(QRect(go.x, go.y, go.w, go.h), QRect(100, 7, 50, 14));
    EXPECT_EQ(go.styles, (QStringList{"tabstop", "default", "disabled"}));
    EXPECT_EQ(t.controls.at(2).id, -1);
    // An empty last field gives no styles at all, not one empty style.
    EXPECT_TRUE(t.controls.at(2).styles.isEmpty());
    // The table holds a backslash followed by n, two characters, which Parse turns into one line
    // feed.
    EXPECT_EQ(t.controls.at(10).text, "Line\nTwo");
}

TEST(DialogTemplate, RefusesMalformedTables)
{
    const QString bad[] = {
        QString(),
        QStringLiteral("edit\t1\t\t0\t0\t1\t1\t\n"),                                    // no header
        QStringLiteral("template\tx\tA\t1\t1\tF\t8\t\n"),                                // id not a number
        QStringLiteral("template\t1\tA\t1\t1\tF\t8\t\nedit\t1\t\t0\t0\n"),               // short line
        QStringLiteral("template\t1\tA\t1\t1\tF\t8\t\nwidget\t1\t\t0\t0\t1\t1\t\n"),     // unknown kind (at build)
    };
    // Stops before the fifth table, which is well formed and parses; its unknown kind is found
    // when Build has to create the widget.
    for (int i = 0; i < 4; ++i)
        EXPECT_THROW(CDialogTemplate::Parse(bad[i]), CResourceException) << i;
    QWidget parent;
    EXPECT_THROW(CDialogTemplate::Parse(bad[4]).Build(&parent), CResourceException);
    EXPECT_THROW(CDialogTemplate::Load(987654), CResourceException);
}

TEST(DialogTemplate, DialogUnitsFollowTheFontsAverageCharacter)
{
    const CDialogTemplate t = Sample();
    const QFontMetrics metrics(t.Font());
    // The average is taken over the 52 letters and rounded to whole pixels, so the expected sizes
    // depend on the font found on the machine and can't be fixed numbers.
    const int avgWidth = qRound(metrics.horizontalAdvance(
                                    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0);
    const int height = metrics.height();
    EXPECT_EQ(t.BaseUnits(), QSize(avgWidth, height));
    // Adding half the divisor rounds to the nearest pixel: 7 units at a width of 6 give (42 + 2) /
    // 4 = 11, where plain division gives 10.
    auto scale = [](int v, int base, int div) { return (v * base + div / 2) / div; };
    // Across, 4 units make one average character width; down, 8 units make one character height. x
    // and w use the first scale, y and h the second.
    EXPECT_EQ(t.ToPixels(7, 9, 50, 14),
              QRect(scale(7, avgWidth, 4), scale(9, height, 8), scale(50, avgWidth, 4), scale(14, height, 8)));
    EXPECT_EQ(t.SizeInPixels(), QSize(scale(200, avgWidth, 4), scale(100, height, 8)));
    // Worked example for an average width of 6 and a height of 13.
    EXPECT_EQ(scale(478, 6, 4), 717);
    // 363 * 13 / 8 is 589.875, so a conversion that cuts off the fraction would give 589.
    EXPECT_EQ(scale(363, 13, 8), 590);
}

TEST(DialogTemplate, BuildsControlsWithIdsGeometryAndStates)
{
    const CDialogTemplate t = Sample();
    QWidget parent;
    const QList<QWidget*> widgets = t.Build(&parent);
    ASSERT_EQ(widgets.size(), 12);

    auto* edit = qobject_cast<QLineEdit*>(FindDlgItem(&parent, 10));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "name");
    EXPECT_EQ(edit->objectName(), "ctrl10");
    EXPECT_EQ(GetDlgCtrlId(edit), 10);
    EXPECT_EQ(edit->geometry(), t.ToPixels(7, 7, 80, 12));
    EXPECT_TRUE(edit->hasFrame());

    auto* go = qobject_cast<QPushButton*>(FindDlgItem(&parent, 11));
    ASSERT_NE(go, nullptr);
    EXPECT_FALSE(go->isEnabled());
    EXPECT_TRUE(go->isDefault());

    EXPECT_EQ(GetDlgCtrlId(widgets.at(2)), -1);
    // Two controls carry -1, which marks a control that can't be looked up. They are reached
    // through the list from Build instead, as at index 2 and 4.
    EXPECT_EQ(FindDlgItem(&parent, -1), nullptr);
    EXPECT_EQ(FindDlgItem(&parent, 4242), nullptr);

    auto* count = qobject_cast<QLabel*>(FindDlgItem(&parent, 12));
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->alignment() & Qt::AlignRight);
    EXPECT_EQ(count->frameShadow(), QFrame::Sunken);

    auto* group = qobject_cast<QGroupBox*>(widgets.at(4));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isFlat());
    EXPECT_EQ(group->title(), "Box");
    // The box covers other controls, so it has to let the mouse through to them.
    EXPECT_TRUE(group->testAttribute(Qt::WA_TransparentForMouseEvents));

    auto* query = qobject_cast<CRichEditCtrl*>(FindDlgItem(&parent, 13));
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(query->isReadOnly());
    EXPECT_TRUE(query->WantsReturn());
    // The hscroll style turns wrapping off. Control 14 has no hscroll and wraps at its own width,
    // and without border it has no frame either.
    EXPECT_EQ(query->lineWrapMode(), QPlainTextEdit::NoWrap);
    auto* messages = qobject_cast<CRichEditCtrl*>(FindDlgItem(&parent, 14));
    ASSERT_NE(messages, nullptr);
    EXPECT_TRUE(messages->isReadOnly());
    EXPECT_EQ(messages->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(messages->frameShape(), QFrame::NoFrame);

    auto* combo = qobject_cast<CComboBox*>(FindDlgItem(&parent, 15));
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->IsSorted());
    EXPECT_FALSE(combo->isEditable());
    // The 60 units in the table are the height with the list open. The closed box takes its
    // natural height, and the full figure is kept in the dropHeight property.
    const QRect comboRect = t.ToPixels(100, 30, 80, 60);
    EXPECT_EQ(combo->geometry().topLeft(), comboRect.topLeft());
    EXPECT_EQ(combo->width(), comboRect.width());
    EXPECT_EQ(combo->height(), combo->sizeHint().height());  // the list drops below
    EXPECT_EQ(combo->property("dropHeight").toInt(), comboRect.height());

    EXPECT_NE(qobject_cast<QCheckBox*>(FindDlgItem(&parent, 16)), nullptr);
    auto* password = qobject_cast<QLineEdit*>(FindDlgItem(&parent, 17));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->isReadOnly());
    EXPECT_FALSE(password->hasFrame());
    EXPECT_NE(qobject_cast<QRadioButton*>(FindDlgItem(&parent, 18)), nullptr);
    auto* list = qobject_cast<QListWidget*>(FindDlgItem(&parent, 19));
    ASSERT_NE(list, nullptr);
    // The wish to sort is kept as a property, for the code that fills the list to honour.
    EXPECT_TRUE(list->property("sorted").toBool());
    EXPECT_FALSE(list->isSortingEnabled());  // Qt's own sort is case-sensitive
    // Build also gives the parent the template's font, the one the dialog units were measured
    // with.
    EXPECT_EQ(parent.font().family(), t.Font().family());
}

TEST(DialogTemplate, TabOrderIsTemplateOrderAndOnlyTabStopsTakeTab)
{
    QWidget parent;
    Sample().Build(&parent);
    // Controls without a tab stop take the focus only by mouse.
    EXPECT_EQ(FindDlgItem(&parent, 14)->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(FindDlgItem(&parent, 10)->focusPolicy(), Qt::StrongFocus);
    QList<int> chain;
    QWidget* w = FindDlgItem(&parent, 10);
    // The step limit ends the walk if the focus chain does not lead back to the first control.
    for (int i = 0; i < 500 && w != nullptr; ++i) {
        // Widgets without an id of their own are passed over. The full TabFocus mask is compared,
        // so a control that takes the focus by mouse alone is left out.
        if (GetDlgCtrlId(w) != -1 && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            chain += GetDlgCtrlId(w);
        w = w->nextInFocusChain();
        if (w == FindDlgItem(&parent, 10))
            break;
    }
    // 12 is a label, and 14, 17 and 19 have no tabstop style. 11 is disabled but still listed,
    // because the walk looks at the focus policy and not at the enabled state.
    EXPECT_EQ(chain, (QList<int>{10, 11, 13, 15, 16, 18}));
}

// Qt stacks a later sibling above an earlier one, the reverse of what a template means, so Build
// has to arrange the stacking itself.
TEST(DialogTemplate, FirstControlLiesOnTop)
{
    QWidget parent;
    parent.resize(400, 300);
    const QList<QWidget*> widgets = Sample().Build(&parent);
    // childAt passes over hidden widgets, and showing the parent shows its children too.
    parent.show();
    // The group box (later in the template) covers the count; the count stays visible on top.
    const QPoint inCount = FindDlgItem(&parent, 12)->geometry().center();
    EXPECT_EQ(parent.childAt(inCount), FindDlgItem(&parent, 12));
}

TEST(DialogTemplate, MnemonicOfALabelFocusesTheNextControl)
{
    const CDialogTemplate t = CDialogTemplate::Parse(QStringLiteral(
        "template\t901\tX\t100\t40\tMS Sans Serif\t8\t\n"
        "static\t-1\t&Name:\t5\t5\t30\t8\t\n"
        "edit\t20\t\t40\t5\t50\t12\ttabstop\n"
        "static\t-1\tA & B\t5\t20\t30\t8\tnoprefix\n"));
    QWidget parent;
    const QList<QWidget*> widgets = t.Build(&parent);
    // The & makes N the label's shortcut, and the label hands the focus to its buddy, the control
    // that follows it in the template.
    EXPECT_EQ(qobject_cast<QLabel*>(widgets.at(0))->buddy(), widgets.at(1));
    // With noprefix the & is plain text, so there is no shortcut and no buddy.
    EXPECT_EQ(qobject_cast<QLabel*>(widgets.at(2))->buddy(), nullptr);
}

// A group runs from a control with the group style up to the next one that has it: here 1040 with
// 1041, and 1042 alone. Qt by itself would make all radio buttons of one parent exclusive, so 1040
// staying on after the click on 1042 shows that the groups are kept apart.
TEST(DialogTemplate, RadioButtonsAreExclusiveWithinAGroup)
{
    const CDialogTemplate t = CDialogTemplate::Parse(QStringLiteral(
        "template\t905\tX\t100\t60\tMS Sans Serif\t8\t\n"
        "radiobutton\t1040\tUp\t5\t5\t30\t8\tgroup\n"
        "radiobutton\t1041\tDown\t5\t15\t30\t8\t\n"
        "radiobutton\t1042\tOther\t5\t25\t30\t8\tgroup\n"));
    QWidget parent;
    t.Build(&parent);
    auto radio = [&](int id) { return qobject_cast<QRadioButton*>(FindDlgItem(&parent, id)); };
    radio(1040)->click();
    radio(1042)->click();
    EXPECT_TRUE(radio(1040)->isChecked());  // another group
    radio(1041)->click();
    EXPECT_FALSE(radio(1040)->isChecked());
    EXPECT_TRUE(radio(1042)->isChecked());
}

TEST(DialogTemplate, RegisteredTemplatesLoadAheadOfResources)
{
    CDialogTemplate::Register(902, QStringLiteral("template\t902\tReg\t10\t10\tMS Sans Serif\t8\t\n"));
    EXPECT_EQ(CDialogTemplate::Load(902).caption, "Reg");
    CDialogTemplate::Register(902, QString());
    // Once the table is withdrawn, Load falls back to the resources, which hold no 902.
    EXPECT_THROW(CDialogTemplate::Load(902), CResourceException);
    // A registered table with another id in its header is refused.
    CDialogTemplate::Register(903, QStringLiteral("template\t904\tReg\t10\t10\tMS Sans Serif\t8\t\n"));
    // Register itself accepts the table; the mismatch of 903 and 904 comes out when it is loaded.
    EXPECT_THROW(CDialogTemplate::Load(903), CResourceException);
    CDialogTemplate::Register(903, QString());
}

TEST(DialogTemplate, OwnPromptTemplatesLoad)
{
    for (UINT id : {30100u, 30101u, 30102u}) {
        const CDialogTemplate t = CDialogTemplate::Load(id);
        EXPECT_EQ(t.id, id);
        QWidget parent;
        // Build throws on a kind it doesn't know, so equal sizes also show that each kind in these
        // templates is supported.
        EXPECT_EQ(t.Build(&parent).size(), t.controls.size());
    }
}

// The counts of the query form are 31 dialog units wide: a count of any size shows whole,
// the field growing to the left with its right edge, top and height kept, and never over
// the words of its label; it goes back to its own width for a short count.
TEST(DialogTemplateTest, CountsOfTheFormShowWhole)
{
    const CDialogTemplate form = CDialogTemplate::Load(101);
    QWidget parent;
    form.Build(&parent);
    parent.resize(form.SizeInPixels());
    parent.show();
    const struct {
        int id;
        const char* label;  // whose words stay readable, or null
    } fields[] = {{1013, "Number of Rows"}, {1014, "Number of Columns"}, {1036, nullptr}, {1037, nullptr}};
    const QList<QLabel*> labels = parent.findChildren<QLabel*>();
    for (const auto& field : fields) {
        SCOPED_TRACE(field.id);
        auto* count = qobject_cast<CStatic*>(FindDlgItem(&parent, field.id));
        ASSERT_NE(count, nullptr);
        // Taken before any text is set; the later boxes are compared with this one.
        const QRect home = count->geometry();
        int labelEnd = -1;
        for (QLabel* label : labels) {
            if (field.label != nullptr && label->text().startsWith(QString::fromLatin1(field.label)))
                labelEnd = label->x() + label->fontMetrics().horizontalAdvance(QString::fromLatin1(field.label));
        }
        // A label that isn't found would leave labelEnd at -1 and skip the overlap check below
        // without a word, so this stops the test instead.
        ASSERT_TRUE(field.label == nullptr || labelEnd > 0);
        // The order matters, as the same widget is used throughout: the field grows up to the
        // largest signed 32-bit number, and the single digit then has to bring it back.
        for (const char* digits : {"2000000", "10000000", "2147483647", "7"}) {
            SCOPED_TRACE(digits);
            // Sets the text directly first and through SetControlText second; both ways have to
            // end in the same geometry.
            for (const bool throughTheLayer : {false, true}) {
                if (throughTheLayer)
                    SetControlText(count, QString::fromLatin1(digits));
                else
                    count->setText(QString::fromLatin1(digits));
                ASSERT_EQ(count->text(), QString::fromLatin1(digits));
                const QRect box = count->geometry();
                EXPECT_EQ(box.right(), home.right());
                EXPECT_EQ(box.top(), home.top());
                EXPECT_EQ(box.height(), home.height());
                // The width left for digits: the area inside the frame, less the margin on both
                // sides and the indent on one.
                const int room = count->contentsRect().width() - 2 * count->margin() - count->EffectiveIndent();
                // Whole, and the first digit clear of the sunken edge.
                EXPECT_LT(count->fontMetrics().horizontalAdvance(count->text()), room);
                if (labelEnd > 0)
                    EXPECT_GE(box.left(), labelEnd);
                // Compares the whole rectangle, so the left edge has to return as well.
                if (std::strlen(digits) == 1)
                    EXPECT_EQ(box, home);
            }
        }
    }
}
