#pragma once

#include "framework/cmdtarget.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>

#include <functional>

class CCmdUI;
class CDocument;
class CView;
class QAction;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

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

    // Creates the window: PreCreateWindow, OnCreate (whose -1 fails the creation), then
    // the size asked for in PreCreateWindow, capped to the screen's available area. When
    // it first shows, the whole window with the window manager's frame and title bar is
    // fitted into that area.
    virtual BOOL LoadFrame(UINT resourceId);
    // Fills in the default size (two thirds of the screen's available area).
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual int OnCreate(CREATESTRUCT* cs);

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view, BOOL notify = TRUE);
    CDocument* GetActiveDocument() const;
    // Lays the pane with the id AFX_IDW_PANE_FIRST over the whole client area.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // The central widget that holds the views (exists from construction).
    QWidget* PaneArea() const { return m_pPaneArea; }
    // Every view in the frame (hidden ones too) runs OnInitialUpdate; the first pane
    // becomes the active view when there is none; shown when `makeVisible`.
    void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    // The caption: "<document title> - <window title of the resource string>".
    virtual void OnUpdateFrameTitle(BOOL addToTitle);

    BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
    // Routes `id` as a command; returns whether some target handled it.
    BOOL SendCommand(UINT id);
    // The update pass over every action.
    void UpdateCommandUI();
    // Runs the update pass whenever `menu` is about to show.
    void ConnectMenuUpdates(QMenu* menu);

    // The frame's accelerators come before the control with the focus, as the keys of
    // its actions: a key press for a widget of this window that one of them carries runs
    // that command when it is enabled, and is eaten either way (TRUE). CWinApp offers
    // every key press here.
    virtual BOOL PreTranslateMessage(QObject* target, QEvent* event);

    // The action of command `id` (made on first use, added to the frame so that its
    // shortcut works; status tip and tooltip from the string table).
    QAction* Action(UINT id);
    const QHash<UINT, QAction*>& Actions() const { return m_actions; }

    // Status-bar message pane text; empty restores the idle text.
    void SetMessageText(const QString& text);
    QString GetMessageText() const;
    void SetIdleText(const QString& text) { m_strIdleText = text; }
    // The statement pane, left of the indicators: what the last statement run did. It shows
    // from its first text on; its text is also the status bar's accessible description.
    void SetStatementText(const QString& text);
    QString GetStatementText() const { return m_strStatementText; }

    // Toolbar and status bar commands 59392, 59393.
    void OnBarCheck(UINT id);
    // The bars the frame has (null when none was made); never creates one.
    QToolBar* GetToolBar() const;
    QStatusBar* GetStatusBar() const;

    // While a long task runs in a local event loop: every command but Exit is unavailable,
    // and closing the window asks `cancel` to stop the task and closes once EndBusy is
    // called (with the save prompt as usual).
    void BeginBusy(std::function<void()> cancel);
    void EndBusy();
    bool IsBusy() const { return m_bBusy; }

protected:
    // Asks the document to save (Cancel keeps the window), closes the document, closes.
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void OnUpdateControlBarMenu(CCmdUI* ui);
    QString m_strIdleText;
    QString m_strTitle;  // window title of the resource string
    UINT m_nIDResource = 0;

private:
    // Applies the answer of the command's targets to `action`; returns its enabled state.
    bool UpdateAction(UINT id, QAction* action);
    void OnAboutToBlock();
    // While the window is being placed: moves and shrinks it so that its frame lies in
    // the screen's available area.
    void KeepOnScreen();

    CView* m_pActiveView = nullptr;
    QWidget* m_pPaneArea = nullptr;
    QHash<UINT, QAction*> m_actions;
    bool m_bCreated = false;
    bool m_bInUpdate = false;
    bool m_bPlacing = false;
    QElapsedTimer m_lastUpdate;
    QTimer* m_pUpdateTimer = nullptr;
    bool m_bBusy = false;
    bool m_bCloseWhenIdle = false;
    std::function<void()> m_cancelBusy;
    QString m_strStatementText;
};
