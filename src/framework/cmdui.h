#pragma once

#include "framework/afx.h"

#include <QString>

// The update pass asks a command's targets through this object whether the command
// is available; the router then applies the answer to the command's action.
class CCmdUI final {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}

    void Enable(BOOL on = TRUE) { m_bEnabled = on != FALSE; m_bEnableChanged = true; }
    // Makes the command's action checkable and checked (1) or unchecked (0).
    void SetCheck(int check = 1) { m_nCheck = check; m_bCheckChanged = true; }
    void SetText(const QString& text) { m_strText = text; m_bTextChanged = true; }
    // Shows or hides the command's action (menu entries that come and go, such as the
    // recent files).
    void SetVisible(bool visible) { m_bVisible = visible; m_bVisibleChanged = true; }

    UINT m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = 0;
    bool m_bCheckChanged = false;
    QString m_strText;
    bool m_bTextChanged = false;
    bool m_bVisible = true;
    bool m_bVisibleChanged = false;
    // Set by the router when it only asks whether some target has a command handler
    // for the id: targets then run nothing and answer TRUE when they have one.
    bool m_bProbe = false;
};
