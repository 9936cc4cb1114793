/*
 * Turns tab-separated text describing a dialog into Qt widgets. Load takes the text from the
 * registered templates or else from a resource, and Parse fills the dialog's own fields and a list
 * of DialogControl records, throwing CResourceException on malformed input. Build then makes one
 * widget per record and converts its rectangle from font-based units to pixels, so font and scale
 * must be settled before it runs. Each widget carries its control id as a property; FindDlgItem
 * searches by it, and NameControlsByLabels uses that to give controls accessible names.
 */
#include "framework/dialogs/dialogtemplate.h"

#include "framework/controls/combobox.h"
#include "framework/exceptions.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/controls/staticctrl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVariant>

namespace {

// A dynamic property works on a widget of any class, so plain Qt controls can carry an id without
// being subclassed.
constexpr const char kIdProperty[] = "dlgCtrlId";

// Runs after the line is split at real tabs, so an escaped tab can stand inside a field. An
// escaped backslash is consumed as a pair: two backslashes and an "n" give one backslash and "n",
// not a line break. A single backslash at the end of the field is kept.
QString Unescape(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar next = field.at(++i);
        if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else
            out += next;
    }
    return out;
}

// " Group, ,TABSTOP" gives "group" and "tabstop". Lower case matters because the style names asked
// for below are written that way.
QStringList StyleTokens(const QString& field)
{
    QStringList tokens;
    for (const QString& token : field.split(u',', Qt::SkipEmptyParts)) {
        const QString t = token.trimmed().toLower();
        if (!t.isEmpty())
            tokens += t;
    }
    return tokens;
}

// The whole field must be a number that fits an int; "", "12a" and an overflowing value throw
// alike.
int ParseInt(const QString& field)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok);
    if (!ok)
        throw CResourceException();
    return value;
}

// An empty id field means -1, the value that stands for "no id" throughout; other text must parse
// as a number.
int ParseId(const QString& field)
{
    return field.trimmed().isEmpty() ? -1 : ParseInt(field);
}

// MulDiv's rounding, for non-negative and negative values alike.
int ScaleRounded(int value, int numerator, int denominator)
{
    // The product is taken in 64 bits so that it cannot overflow. Halves round away from zero: 7 *
    // 6 / 4 is 10.5 and gives (42 + 2) / 4 = 11, and -7 gives -11, because the division is done on
    // the positive value and the sign put back.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

bool HasFrameStyle(const DialogControl& c)
{
    return c.HasStyle(QStringLiteral("border")) || c.HasStyle(QStringLiteral("clientedge"));
}

Qt::Alignment TextAlignment(const DialogControl& c)
{
    if (c.HasStyle(QStringLiteral("right")))
        return Qt::AlignRight | Qt::AlignTop;
    if (c.HasStyle(QStringLiteral("center")))
        return Qt::AlignHCenter | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

QWidget* MakeStatic(const DialogControl& c, QWidget* parent)
{
    auto* label = new CStatic(parent);
    label->SetNotify(c.HasStyle(QStringLiteral("notify")));
    // Plain text keeps Qt from guessing at rich text, so a caption with tags in it is shown as
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setText(c.text);
    label->setAlignment(TextAlignment(c));
    // A left or right aligned text without a line break stays on one line, even when it is wider
    // than the control.
    label->setWordWrap(c.text.contains(u'\n') || c.HasStyle(QStringLiteral("center")));
    if (c.HasStyle(QStringLiteral("staticedge")) || c.HasStyle(QStringLiteral("sunken"))) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        // The edge takes room inside the control's height, which is one line: centring keeps
        // the digits of a count whole instead of cutting their lower edge.
        label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    }
    return label;
}

QWidget* MakePicture(const DialogControl& c, QWidget* parent)
{
    auto* picture = new CStatic(parent);
    picture->SetNotify(c.HasStyle(QStringLiteral("notify")));
    if (c.HasStyle(QStringLiteral("clientedge")) || c.HasStyle(QStringLiteral("modalframe")))
        picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else if (c.HasStyle(QStringLiteral("blackframe")))
        picture->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Tested apart from the frame choice above: a picture with both "clientedge" and "blackframe"
    // gets the sunken frame and still the black background.
    if (c.HasStyle(QStringLiteral("blackframe")))
        picture->setStyleSheet(QStringLiteral("QLabel { background: black; }"));
    return picture;
}

QWidget* MakeGroupBox(const DialogControl& c, QWidget* parent)
{
    auto* group = new QGroupBox(c.text, parent);
    group->setFlat(c.HasStyle(QStringLiteral("flat")));
    // Clicks fall through to the controls it frames and to the dialog behind it.
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without focus, a group box is also passed over by the tab order and the label buddies that
    // CDialogTemplate::Build sets up.
    group->setFocusPolicy(Qt::NoFocus);
    return group;
}

QWidget* MakeEdit(const DialogControl& c, QWidget* parent)
{
    auto* edit = new QLineEdit(c.text, parent);
    if (c.HasStyle(QStringLiteral("password")))
        edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly(c.HasStyle(QStringLiteral("readonly")));
    edit->setFrame(HasFrameStyle(c));
    if (c.HasStyle(QStringLiteral("right")))
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (c.HasStyle(QStringLiteral("center")))
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return edit;
}

QWidget* MakeRichEdit(const DialogControl& c, QWidget* parent)
{
    auto* edit = new CRichEditCtrl(parent);
    edit->SetReadOnly(c.HasStyle(QStringLiteral("readonly")));
    edit->SetWantReturn(c.HasStyle(QStringLiteral("wantreturn")));
    // "hscroll" decides two things together: lines are left unwrapped and a horizontal bar appears
    // when needed. Without it lines wrap at the control's width, so no horizontal bar is wanted.
    edit->setLineWrapMode(c.HasStyle(QStringLiteral("hscroll")) ? QPlainTextEdit::NoWrap
                                                                : QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy(c.HasStyle(QStringLiteral("vscroll")) ? Qt::ScrollBarAsNeeded
                                                                           : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(c.HasStyle(QStringLiteral("hscroll")) ? Qt::ScrollBarAsNeeded
                                                                             : Qt::ScrollBarAlwaysOff);
    if (HasFrameStyle(c))
        edit->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else
        edit->setFrameStyle(QFrame::NoFrame);
    if (!c.text.isEmpty())
        edit->SetWindowText(c.text);
    return edit;
}

QWidget* MakeListBox(const DialogControl& c, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    // Qt's sorting is case-sensitive; the program keeps a sorted list in order itself.
    list->setProperty("sorted", c.HasStyle(QStringLiteral("sort")));
    list->setSelectionMode(c.HasStyle(QStringLiteral("multiplesel")) ? QAbstractItemView::MultiSelection
                                                                     : QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(c.HasStyle(QStringLiteral("vscroll")) ? Qt::ScrollBarAsNeeded
                                                                           : Qt::ScrollBarAlwaysOff);
    if (!HasFrameStyle(c))
        list->setFrameStyle(QFrame::NoFrame);
    return list;
}

QWidget* MakeListView(const DialogControl& c, QWidget* parent)
{
    auto* list = new CListCtrl(parent);
    UINT style = 0;
    if (c.HasStyle(QStringLiteral("report")))
        style |= LVS_REPORT;
    if (c.HasStyle(QStringLiteral("singlesel")))
        style |= LVS_SINGLESEL;
    if (c.HasStyle(QStringLiteral("showselalways")))
        style |= LVS_SHOWSELALWAYS;
    if (style != 0)
        list->ModifyStyle(0, style);
    if (!HasFrameStyle(c))
        list->setFrameStyle(QFrame::NoFrame);
    return list;
}

// The kind is compared in lower case, as Parse stores it. Parse accepts a kind it does not know;
// the exception for it comes only here, when the widget is made. The new widget belongs to
// `parent`.
QWidget* MakeControl(const DialogControl& c, QWidget* parent)
{
    if (c.kind == u"pushbutton") {
        auto* button = new QPushButton(c.text, parent);
        button->setDefault(c.HasStyle(QStringLiteral("default")));
        return button;
    }
    if (c.kind == u"checkbox")
        return new QCheckBox(c.text, parent);
    if (c.kind == u"radiobutton")
        return new QRadioButton(c.text, parent);
    if (c.kind == u"static")
        return MakeStatic(c, parent);
    if (c.kind == u"groupbox")
        return MakeGroupBox(c, parent);
    if (c.kind == u"edit")
        return MakeEdit(c, parent);
    if (c.kind == u"richedit")
        return MakeRichEdit(c, parent);
    if (c.kind == u"combobox") {
        // The sort style goes to the constructor, while "dropdownlist" is what makes the box a
        // pure selection without typing.
        auto* combo = new CComboBox(parent, c.HasStyle(QStringLiteral("sort")));
        combo->setEditable(!c.HasStyle(QStringLiteral("dropdownlist")));
        return combo;
    }
    if (c.kind == u"listbox")
        return MakeListBox(c, parent);
    if (c.kind == u"listview")
        return MakeListView(c, parent);
    if (c.kind == u"picture")
        return MakePicture(c, parent);
    throw CResourceException();
}

bool TakesFocus(const QWidget* widget)
{
    return widget->focusPolicy() != Qt::NoFocus;
}

// A function-local static, made on first use, so templates can be registered during static
// initialisation without depending on the order of source files.
QHash<UINT, QString>& RegisteredTemplates()
{
    static QHash<UINT, QString> templates;
    return templates;
}

}  // namespace

void CDialogTemplate::Register(UINT id, const QString& text)
{
    // Removing the entry lets Load fall back to the resource with that id; registering the same id
    // again replaces the earlier text.
    if (text.isEmpty())
        RegisteredTemplates().remove(id);
    else
        RegisteredTemplates().insert(id, text);
}

CDialogTemplate CDialogTemplate::Load(UINT id)
{
    // A registered template hides the resource of the same id. If its text is malformed, the
    // exception goes to the caller and the resource is not tried instead.
    const auto registered = RegisteredTemplates().constFind(id);
    if (registered != RegisteredTemplates().constEnd()) {
        CDialogTemplate result = Parse(*registered);
        // The id in the header must agree with the one asked for, so a template stored under the
        // wrong number is refused rather than shown.
        if (result.id != id)
            throw CResourceException();
        return result;
    }
    QFile file(QStringLiteral(":/dialogs/%1.tsv").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        throw CResourceException();
    CDialogTemplate result = Parse(QString::fromUtf8(file.readAll()));
    if (result.id != id)
        throw CResourceException();
    return result;
}

CDialogTemplate CDialogTemplate::Parse(const QString& text)
{
    CDialogTemplate result;
    bool haveHeader = false;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        // Splitting at the line feed leaves the carriage return of a CRLF file on the last field;
        // it is cut before the fields are read.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A comment needs "#" in the very first column; after leading blanks it would be read as a
        // template line and rejected.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // Empty fields are kept, because a field is known by its position alone.
        QStringList f = line.split(u'\t');
        if (!haveHeader) {
            // The first line that counts must be the header: "template", id, caption, width,
            // height, font name and point size, with the styles as an optional eighth field.
            if (f.size() < 7 || f.at(0).trimmed() != u"template")
                throw CResourceException();
            while (f.size() < 8)
                f += QString();
            result.id = static_cast<UINT>(ParseInt(f.at(1)));
            result.caption = Unescape(f.at(2));
            result.w = ParseInt(f.at(3));
            result.h = ParseInt(f.at(4));
            result.fontName = f.at(5).trimmed();
            result.pointSize = ParseInt(f.at(6));
            result.styles = StyleTokens(f.at(7));
            haveHeader = true;
            continue;
        }
        if (f.size() < 7)
            throw CResourceException();
        // The styles may be left out. Padding to eight fields keeps at(7) below within the list,
        // and an empty field yields no styles.
        while (f.size() < 8)
            f += QString();
        DialogControl c;
        c.kind = f.at(0).trimmed().toLower();
        c.id = ParseId(f.at(1));
        c.text = Unescape(f.at(2));
        c.x = ParseInt(f.at(3));
        c.y = ParseInt(f.at(4));
        c.w = ParseInt(f.at(5));
        c.h = ParseInt(f.at(6));
        c.styles = StyleTokens(f.at(7));
        result.controls += c;
    }
    // Text with nothing but comments and blank lines gets this far without a header and is refused
    // too.
    if (!haveHeader)
        throw CResourceException();
    return result;
}

QFont CDialogTemplate::Font() const
{
    QFont font(fontName.isEmpty() ? QStringLiteral("MS Sans Serif") : fontName);
    // A missing size, given as 0 or a negative number, becomes 8 points.
    const int points = pointSize > 0 ? pointSize : 8;
    // The exact comparison holds because CDialog::FitTemplate puts back precisely 1.0 when it
    // gives up shrinking. Other scales need fractional points: 9 points at 0.75 are 6.75, which an
    // integer size would lose.
    if (scale == 1.0)
        font.setPointSize(points);
    else
        font.setPointSizeF(points * scale);
    return font;
}

// The average letter width and the line height of the current font, which make up the unit of
// template coordinates. An advance of 330 pixels over the 52 letters gives 6.35, rounded to 6.
// Neither side falls below 1, so a control's size cannot collapse to nothing because of the font.
QSize CDialogTemplate::BaseUnits() const
{
    const QFontMetrics metrics(Font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = qRound(metrics.horizontalAdvance(letters) / 52.0);
    return QSize(qMax(1, width), qMax(1, metrics.height()));
}

// Horizontal values count quarters of the base width, vertical ones eighths of the base height.
// With a base of 6 by 13, a control of 50 by 14 becomes 300 / 4 = 75 by 182 / 8 = 22.75, rounded
// to 23 pixels.
QRect CDialogTemplate::ToPixels(int x, int y, int w, int h) const
{
    const QSize base = BaseUnits();
    return QRect(ScaleRounded(x, base.width(), 4), ScaleRounded(y, base.height(), 8),
                 ScaleRounded(w, base.width(), 4), ScaleRounded(h, base.height(), 8));
}

// Measures the font anew at the current scale, so CDialog::FitTemplate can change the scale and
// ask again.
QSize CDialogTemplate::SizeInPixels() const
{
    return ToPixels(0, 0, w, h).size();
}

QList<QWidget*> CDialogTemplate::Build(QWidget* parent) const
{
    parent->setFont(Font());
    QList<QWidget*> widgets;
    widgets.reserve(controls.size());
    QWidget* lastFocusable = nullptr;
    QButtonGroup* radioGroup = nullptr;
    for (const DialogControl& c : controls) {
        QWidget* widget = MakeControl(c, parent);
        // Radio buttons are exclusive within a group: from a "group" control to the next.
        if (c.HasStyle(QStringLiteral("group")))
            radioGroup = nullptr;
        // Radio buttons before the first "group" control share a group as well, and other kinds of
        // control between two radio buttons do not separate them. The QButtonGroup lives as long
        // as `parent`.
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (radioGroup == nullptr)
                radioGroup = new QButtonGroup(parent);
            radioGroup->addButton(radio);
        }
        // Has to come before the combo box is measured below, since its size hint and row height
        // depend on the font.
        widget->setFont(Font());
        QRect rect = ToPixels(c.x, c.y, c.w, c.h);
        if (auto* combo = qobject_cast<CComboBox*>(widget)) {
            // The template's height is the dropped-down list's; the closed box keeps
            // its natural height.
            const int closed = combo->sizeHint().height();
            const int row = qMax(1, combo->fontMetrics().height() + 2);
            // A template height of 100 with a closed height of 22 and rows of 17 leaves 78 / 17,
            // so 4 rows show. When the template height is no more than the closed box, one row
            // remains.
            combo->setMaxVisibleItems(qMax(1, (rect.height() - closed) / row));
            combo->setProperty("dropHeight", rect.height());
            rect.setHeight(closed);
        }
        widget->setGeometry(rect);
        SetDlgCtrlId(widget, c.id);
        widget->setEnabled(!c.HasStyle(QStringLiteral("disabled")));
        // Without "tabstop" a control still takes the focus by a click, but the Tab key skips it.
        // With it, StrongFocus allows Tab and click and leaves out the mouse wheel. Controls that
        // refuse focus by nature are left as they are.
        if (TakesFocus(widget) && !c.HasStyle(QStringLiteral("tabstop")))
            widget->setFocusPolicy(Qt::ClickFocus);
        else if (TakesFocus(widget))
            widget->setFocusPolicy(Qt::StrongFocus);
        if (TakesFocus(widget)) {
            // Chaining each control to the one before makes Tab follow the template's order.
            if (lastFocusable != nullptr)
                QWidget::setTabOrder(lastFocusable, widget);
            lastFocusable = widget;
        }
        widget->setVisible(!c.HasStyle(QStringLiteral("hidden")));
        widgets += widget;
    }
    // A label's mnemonic gives the focus to the next control that takes it.
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(widgets.at(i));
        // One index serves both lists because the loop above adds exactly one widget per record,
        // in order.
        const DialogControl& c = controls.at(i);
        // A picture is a CStatic too and passes the cast, hence the check of the kind.
        if (label == nullptr || c.kind != u"static" || c.HasStyle(QStringLiteral("noprefix")) || !c.text.contains(u'&'))
            continue;
        // When no later control takes the focus, the label stays without a buddy.
        for (qsizetype j = i + 1; j < widgets.size(); ++j) {
            if (TakesFocus(widgets.at(j))) {
                label->setBuddy(widgets.at(j));
                break;
            }
        }
    }
    // The first control of the template lies on top.
    for (qsizetype i = widgets.size() - 1; i >= 0; --i)
        widgets.at(i)->raise();
    return widgets;
}

namespace {

// Makes a spoken name from a caption: "&Name" becomes "Name" and "R&&D" becomes "R&D". Fewer than
// four closing dots are kept, so "Browse..." stays whole.
QString LabelName(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    // "Number of Rows......" is read as "Number of Rows".
    text.remove(QRegularExpression(QStringLiteral("\\.{4,}\\s*$")));
    return text.trimmed();
}

}  // namespace

void NameControlsByLabels(const QWidget* parent, const QList<ControlLabel>& labels)
{
    if (parent == nullptr)
        return;
    const QList<QWidget*> children = parent->findChildren<QWidget*>();
    for (const ControlLabel& pair : labels) {
        // A pair whose control does not exist in this window is passed over, and the others are
        // still handled.
        QWidget* control = FindDlgItem(parent, pair.controlId);
        if (control == nullptr)
            continue;
        int seen = 0;
        for (QWidget* child : children) {
            auto* label = qobject_cast<QLabel*>(child);
            auto* group = qobject_cast<QGroupBox*>(child);
            const QString text = label != nullptr ? label->text() : group != nullptr ? group->title() : QString();
            // The label text is compared as displayed in the template, with its ampersands. `seen`
            // rises only on a matching text, since || stops earlier otherwise; this test must
            // therefore stay last. With occurrence 1 the first match (0) is skipped and the second
            // taken. Matches count in child order, which raise() in Build changes, so it is not
            // the template's order.
            if (text.isEmpty() || text != pair.labelText || seen++ != pair.occurrence)
                continue;
            // A static shows a value (a count): its name stays what it shows, and the label
            // says what it is.
            if (qobject_cast<QLabel*>(control) != nullptr)
                control->setAccessibleDescription(LabelName(text));
            else
                control->setAccessibleName(LabelName(text));
            // A buddy found by Build is kept. Group boxes have no buddy and give just the name.
            if (label != nullptr && label->buddy() == nullptr)
                label->setBuddy(control);
            break;
        }
    }
}

// Searches all levels below `parent`, so controls inside a scroll area's holder are found too. If
// several share an id, the first in child order is returned.
QWidget* FindDlgItem(const QWidget* parent, int id)
{
    // Widgets without an id report -1, so a search for -1 would return some unrelated child.
    if (parent == nullptr || id == -1)
        return nullptr;
    const QList<QWidget*> children = parent->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (GetDlgCtrlId(child) == id)
            return child;
    }
    return nullptr;
}

int GetDlgCtrlId(const QWidget* control)
{
    if (control == nullptr)
        return -1;
    const QVariant value = control->property(kIdProperty);
    // A widget that was never given the property yields an invalid QVariant; toInt() alone would
    // turn that into 0, which would pass for an id.
    return value.isValid() ? value.toInt() : -1;
}

void SetDlgCtrlId(QWidget* control, int id)
{
    control->setProperty(kIdProperty, id);
    // Also gives the control an object name, such as "ctrl12" for id 12, by which Qt's findChild
    // can reach it; a control without an id keeps the name it had.
    if (id != -1)
        control->setObjectName(QStringLiteral("ctrl%1").arg(id));
}
