#pragma once

#include "framework/afx.h"

#include <QComboBox>

constexpr int CB_ERR = -1;

// A drop-down list with the list-box messages the program uses; a sorted one keeps
// its entries in case-insensitive order as they are added.
class CComboBox : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CComboBox)
public:
    explicit CComboBox(QWidget* parent = nullptr, bool sorted = false);
    ~CComboBox() override;

    bool IsSorted() const { return m_bSorted; }
    int AddString(const QString& text);        // index of the new entry
    int DeleteString(int index);               // count left, or CB_ERR
    int GetCount() const;
    int GetCurSel() const;                     // CB_ERR when none
    int SetCurSel(int index);                  // CB_ERR for -1 or out of range (selection cleared)
    // Case-insensitive prefix search from the entry after `startAfter` to the end, then
    // from the first entry; -1 (or an index past the end) searches from the start.
    // CB_ERR when nothing matches or `text` is empty.
    int FindString(int startAfter, const QString& text) const;
    QString GetLBText(int index) const;
    QString GetWindowText() const;             // the selected entry's text, or ""
    void ResetContent();
    // Choosing the entry already selected from the open list notifies too: for a list
    // whose choice starts work that may be worth doing again (connecting once more).
    void SetNotifyOnReselect(bool notify) { m_bNotifyOnReselect = notify; }

signals:
    // CBN_SELCHANGE: the user changed the selection with the mouse, the arrow keys or the
    // wheel; once per change, none for choosing the entry already selected (unless
    // SetNotifyOnReselect). Never sent for the calls above (AddString, DeleteString,
    // SetCurSel, ResetContent).
    void selChange();

private:
    bool m_bSorted;
    bool m_bProgrammatic = false;
    bool m_bUserChangePending = false;
    bool m_bNotifyOnReselect = false;
};
