#pragma once

#include "framework/cmdtarget.h"

#include <QHash>
#include <QMainWindow>

class CDocument;
class CView;
class QAction;
class QStatusBar;

struct CREATESTRUCT {
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT style = 0;
};

// The main frame: menu, toolbar, status bar, one pane area. Every command id is a
// QAction; triggering it routes through the active view (then its document), the frame
// and the application. An update pass before the event loop waits, and before a menu
// opens, enables each action by the same route (an action that no target handles is
// disabled).
class CFrameWnd : public QMainWindow, public CCmdTarget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the window: PreCreateWindow, OnCreate (whose -1 fails the creation).
    virtual BOOL LoadFrame(UINT resourceId);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual int OnCreate(CREATESTRUCT* cs);

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    CDocument* GetActiveDocument() const;
    // Lays the pane with the id AFX_IDW_PANE_FIRST over the whole client area.
    virtual void RecalcLayout(BOOL notify = TRUE);
    QWidget* PaneArea() const { return m_pPaneArea; }
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);

    BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
    // Routes `id` as a command; returns whether some target handled it.
    BOOL SendCommand(UINT id);
    void UpdateCommandUI();

    // The action of command `id` (made on first use).
    QAction* Action(UINT id);
    const QHash<UINT, QAction*>& Actions() const { return m_actions; }

    // Status-bar message pane text; empty restores the idle text.
    void SetMessageText(const QString& text);
    QString GetMessageText() const;
    void SetIdleText(const QString& text) { m_strIdleText = text; }

    // Toolbar and status bar commands 59392, 59393.
    void OnBarCheck(UINT id);

protected:
    void closeEvent(QCloseEvent* event) override;
    QString m_strIdleText;

private:
    CView* m_pActiveView = nullptr;
    QWidget* m_pPaneArea = nullptr;
    QHash<UINT, QAction*> m_actions;
    bool m_bCreated = false;
};
