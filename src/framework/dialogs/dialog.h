#pragma once

#include "framework/cmdtarget.h"

#include <QDialog>

class CDataExchange;
class CDialogTemplate;
class QAbstractButton;

// A modal dialog built from a dialog template. The controls are made once, on the first
// DoModal, before OnInitDialog; they live as long as the dialog object. The buttons with
// the ids IDOK (1) and IDCANCEL (2) call OnOK and OnCancel (so do Return on the default
// button, Escape and closing the window); every other button's click, and the click
// notification of a static control with the notify style, is routed as a command with the
// control's id to the dialog's own command map. A check box changed, or a radio button
// turned on, by any means (mouse, keys, an assistive tool's Toggle action) is routed as its
// click is, unless the program itself changes it while the dialog initialises or exchanges
// its data.
class CDialog : public QDialog, public CCmdTarget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDialog)
public:
    // With no parent the dialog belongs to the main window, if there is one.
    explicit CDialog(UINT templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Builds the controls, runs OnInitDialog, then the modal loop. IDOK, IDCANCEL or the
    // value given to EndDialog; -1 when the template cannot be loaded.
    virtual int DoModal();
    // UpdateData(FALSE); TRUE lets the first control with a tab stop take the focus.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    // UpdateData(TRUE), and EndDialog(IDOK) when it succeeded.
    virtual void OnOK();
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    void EndDialog(int result);

    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    QWidget* GetDlgItem(int id) const;
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    // The window's own box, owned by the dialog; caption the application title when empty.
    int MessageBox(const QString& text, const QString& caption = QString(), UINT type = MB_OK);

    UINT TemplateId() const { return m_nTemplateId; }
    bool IsBuilt() const { return m_bBuilt; }

protected:
    void accept() override;  // OnOK
    void reject() override;  // OnCancel
    // Routes a click of button `id` (other than IDOK and IDCANCEL) through OnCmdMsg.
    virtual void OnChildButton(int id);

private:
    bool Build();
    // The room the screen leaves for the dialog's own area.
    QSize RoomOnScreen() const;
    // Makes the template's font smaller until the dialog fits `room`, unless that would
    // take it below a readable size (the template then keeps its size).
    static void FitTemplate(CDialogTemplate& form, const QSize& room);
    void NotifyChangesAsClicks(QAbstractButton* button, int id);

    UINT m_nTemplateId;
    bool m_bBuilt = false;
    bool m_bEnded = false;
    int m_nResult = 0;
    int m_nProgramChanges = 0;  // while OnInitDialog or a data exchange runs
};
