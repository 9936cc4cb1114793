#pragma once

#include "framework/afx.h"
#include "framework/dialogtemplate.h"
#include "framework/exceptions.h"

#include <QString>
#include <QWidget>

// Data exchange between members and the controls of a form or dialog.
class CDataExchange final {
public:
    CDataExchange(QWidget* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    QWidget* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    // Throws CUserException after the failure was told to the user.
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

// Text of any text control (edit, rich edit, static, combo box, button).
void DDX_Text(CDataExchange* dx, int id, QString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDV_MaxChars(CDataExchange* dx, const QString& value, int maxChars);

QString GetControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
