#pragma once

#include "framework/afx.h"

#include <QString>

// The update pass asks a command's targets through this object whether the command
// is available; the router then applies the answer to the command's action.
class CCmdUI final {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}

    void Enable(BOOL on = TRUE) { m_bEnabled = on != FALSE; m_bEnableChanged = true; }
    void SetCheck(int check = 1) { m_nCheck = check; m_bCheckChanged = true; }
    void SetText(const QString& text) { m_strText = text; m_bTextChanged = true; }

    UINT m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    bool m_bCheckChanged = false;
    QString m_strText;
    bool m_bTextChanged = false;
};
