#pragma once

#include "framework/afx.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/exceptions.h"

#include <QString>
#include <QWidget>

#include <functional>

// Data exchange between members and the controls of a form or dialog.
class CDataExchange final {
public:
    CDataExchange(QWidget* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    QWidget* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    // The control of the last DDX_Text/DDX_Check; DDV_ routines and Fail work on it.
    QWidget* m_pLastControl = nullptr;
    // Throws CUserException after the failure was told to the user; the focus goes to
    // the last exchanged control (an edit box gets its text selected).
    [[noreturn]] void Fail();
};

// Binds a control member (a pointer) to the control with the id.
template <class T>
void DDX_Control(CDataExchange* dx, int id, T*& member)
{
    if (member == nullptr) {
        member = qobject_cast<T*>(FindDlgItem(dx->m_pDlgWnd, id));
        if (member == nullptr)
            throw CNotSupportedException();
    }
}

// Text of any text control (edit, rich edit, static, combo box, button, group box).
// Storing reads the control into `value`; otherwise the control shows `value` (a
// drop-down list that cannot be edited ignores it: its text is its selection).
// CNotSupportedException when the control does not exist.
void DDX_Text(CDataExchange* dx, int id, QString& value);
// A check box or radio button: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* dx, int id, int& value);
// Loading limits the last exchanged edit box to `maxChars`; storing a longer value
// tells the user "Enter no more than <n> characters." and fails the exchange.
void DDV_MaxChars(CDataExchange* dx, const QString& value, int maxChars);

// UpdateData of a form or dialog: runs `exchange` in one direction. FALSE after a failed
// validation (already told to the user) or a reported framework exception.
BOOL RunDataExchange(QWidget* window, BOOL saveAndValidate,
                     const std::function<void(CDataExchange*)>& exchange);

// The text of a control as the user sees it ("" for a kind without text or null).
QString GetControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
