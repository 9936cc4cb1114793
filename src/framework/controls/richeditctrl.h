#pragma once

#include "framework/afx.h"

#include <QColor>
#include <QPlainTextEdit>

constexpr UINT ENM_CHANGE = 0x00000001;

// The rich edit box, holding plain text: undo, cut, copy, paste as plain text; change
// notification (EN_CHANGE, the `change` signal) only while ENM_CHANGE is in the event mask.
class CRichEditCtrl : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRichEditCtrl)
public:
    explicit CRichEditCtrl(QWidget* parent = nullptr);
    ~CRichEditCtrl() override;

    QString GetWindowText() const;
    void SetWindowText(const QString& text);
    int GetWindowTextLength() const;
    UINT GetEventMask() const { return m_nEventMask; }
    UINT SetEventMask(UINT mask);
    // EM_SETBKGNDCOLOR; `useSystem` nonzero restores the system colour.
    QColor SetBackgroundColor(BOOL useSystem, const QColor& color);
    QColor BackgroundColor() const;
    BOOL CanUndo() const;
    void Undo();
    void Cut();
    void Copy();
    void Paste();
    void GetSel(long& start, long& end) const;
    void SetSel(long start, long end);
    void SetReadOnly(BOOL readOnly = TRUE);
    // ES_WANTRETURN: without it Return is left to the dialog (its default button).
    void SetWantReturn(bool wantReturn) { m_bWantReturn = wantReturn; }
    bool WantsReturn() const { return m_bWantReturn; }

signals:
    // EN_CHANGE: every change of the text, typed or set (SetWindowText too), while the
    // event mask holds ENM_CHANGE.
    void change();

protected:
    // Pasted and dropped data arrive as plain text only.
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    UINT m_nEventMask = 0;
    bool m_bCanUndo = false;
    bool m_bWantReturn = true;
};
