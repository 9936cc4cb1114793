/*
 * Moves texts and check states between variables and the controls of a window, in the direction
 * m_bSaveAndValidate gives. RunDataExchange passes a CDataExchange to a callback, whose DDX_Text
 * and DDX_Check calls find their control by id and note it in m_pLastControl. DDV_MaxChars and
 * Fail work on that noted control, so a DDV_MaxChars call belongs right after the DDX_Text call
 * for the same value. Failures travel as exceptions up to RunDataExchange, which turns the
 * framework's own into FALSE.
 */
#include "framework/dialogs/dataexchange.h"

#include "framework/controls/combobox.h"
#include "framework/messageservice.h"
#include "framework/controls/richeditctrl.h"
#include "framework/controls/staticctrl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QValidator>

void CDataExchange::Fail()
{
    if (m_pLastControl != nullptr) {
        m_pLastControl->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl))
            edit->selectAll();
        else if (auto* rich = qobject_cast<QPlainTextEdit*>(m_pLastControl))
            rich->selectAll();
    }
    throw CUserException();
}

// The casts run from special to general: a CRichEditCtrl has to be asked before QPlainTextEdit, or
// its own GetWindowText would be bypassed.
QString GetControlText(const QWidget* control)
{
    if (control == nullptr)
        return QString();
    if (auto* rich = qobject_cast<const CRichEditCtrl*>(control))
        return rich->GetWindowText();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* text = qobject_cast<const QTextEdit*>(control))
        return text->toPlainText();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return control->windowTitle();
}

// Follows the order of GetControlText, with CStatic tried before QLabel: QLabel::setText is not
// virtual, so a call through a QLabel pointer would pass over a version belonging to CStatic.
void SetControlText(QWidget* control, const QString& text)
{
    if (control == nullptr)
        return;
    if (auto* rich = qobject_cast<CRichEditCtrl*>(control))
        rich->SetWindowText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* rtext = qobject_cast<QTextEdit*>(control))
        rtext->setPlainText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable())
            combo->setEditText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* fitted = qobject_cast<CStatic*>(control))
        fitted->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else
        control->setWindowTitle(text);
}

namespace {

// EM_LIMITTEXT: typing may not make the text longer than the limit, but a longer text
// already there stays (and fails validation when stored) instead of being cut.
class LimitTextValidator final : public QValidator {
public:
    // Listens to textChanged rather than textEdited, because the former also fires when the
    // program sets the text. QLineEdit validates before it emits, so validate() still sees the
    // previous length.
    LimitTextValidator(QLineEdit* edit, int maxChars)
        : QValidator(edit), m_nMax(maxChars), m_nLength(edit->text().size())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_nLength = text.size(); });
    }
    State validate(QString& input, int&) const override
    {
        // With a limit of 10 and 15 characters present, deleting one is accepted (14 <= 15);
        // typing it back is refused, since the length to beat is now 14. Invalid makes QLineEdit
        // drop the edit, where Intermediate would let it in.
        if (input.size() <= m_nMax || input.size() <= m_nLength)
            return Acceptable;
        return Invalid;
    }

private:
    int m_nMax;
    qsizetype m_nLength;  // of the text before the edit being validated
};

QWidget* PrepareControl(CDataExchange* dx, int id)
{
    QWidget* control = FindDlgItem(dx->m_pDlgWnd, id);
    if (control == nullptr)
        throw CNotSupportedException();
    dx->m_pLastControl = control;
    return control;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, QString& value)
{
    QWidget* control = PrepareControl(dx, id);
    if (dx->m_bSaveAndValidate)
        value = GetControlText(control);
    else
        SetControlText(control, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    auto* button = qobject_cast<QAbstractButton*>(PrepareControl(dx, id));
    if (button == nullptr)
        throw CNotSupportedException();
    // Only a QCheckBox has the third state; other buttons go through isChecked and setChecked.
    auto* check = qobject_cast<QCheckBox*>(button);
    if (dx->m_bSaveAndValidate) {
        if (check != nullptr)
            value = check->checkState() == Qt::Checked ? 1 : check->checkState() == Qt::PartiallyChecked ? 2 : 0;
        else
            value = button->isChecked() ? 1 : 0;
        return;
    }
    if (check != nullptr && value == 2) {
        check->setTristate(true);
        check->setCheckState(Qt::PartiallyChecked);
    } else {
        // Values other than 1 uncheck, including 2 on a radio button. Qt ignores unchecking the
        // button that is on in an exclusive group; it goes off when another of the group comes on.
        button->setChecked(value == 1);
    }
}

BOOL RunDataExchange(QWidget* window, BOOL saveAndValidate,
                     const std::function<void(CDataExchange*)>& exchange)
{
    CDataExchange dx(window, saveAndValidate);
    try {
        exchange(&dx);
    } catch (const CUserException&) {
        // Fail's callers have told the user already, so nothing is reported here. Variables stored
        // before the failure keep their new values.
        return FALSE;
    } catch (const CException& e) {
        e.ReportError(MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

void DDV_MaxChars(CDataExchange* dx, const QString& value, int maxChars)
{
    if (!dx->m_bSaveAndValidate) {
        if (auto* edit = qobject_cast<QLineEdit*>(dx->m_pLastControl)) {
            // Repeated loads would otherwise pile up validators, which are children of the edit
            // box and live as long as it does. A validator of another class is replaced but not
            // deleted.
            if (auto* old = dynamic_cast<const LimitTextValidator*>(edit->validator()))
                delete old;
            edit->setValidator(new LimitTextValidator(edit, maxChars));
        }
        return;
    }
    // The length counts UTF-16 units, and the limit itself is allowed: for 10, a size of 10 passes
    // and 11 fails.
    if (value.size() > maxChars) {
        AfxMessageBox(QStringLiteral("Enter no more than %1 characters.").arg(maxChars), MB_ICONEXCLAMATION);
        dx->Fail();
    }
}
