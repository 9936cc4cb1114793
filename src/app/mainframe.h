#pragma once

#include "framework/framewnd.h"

class CHelpWindow;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

// The main frame: menu, accelerators and toolbar 128, the status bar with its message
// pane and lock indicators, context help and the help window, dropped files.
class CMainFrame final : public CFrameWnd {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CMainFrame)
public:
    static constexpr int kFrameRequest = 5000;  // the window system caps it to the screen

    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    int OnCreate(CREATESTRUCT* cs) override;

    void OnHelp();
    void OnHelpFinder();
    void OnContextHelp();
    BOOL IsInHelpMode() const { return m_bHelpMode; }
    CHelpWindow* GetHelpWindow() const { return m_pHelpWindow; }

    // Indicator pane 59137, 59138 or 59139, or null.
    QLabel* GetIndicator(UINT id) const;
    void UpdateLockIndicators();

    QStatusBar* m_statusBar = nullptr;
    QToolBar* m_toolBar = nullptr;

    // The first showing takes the size, place and maximised state of the last run.
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A close that goes ahead keeps the window's placement for the next run.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    BOOL CreateMenus();
    void CreateAccelerators();
    BOOL CreateToolBar();
    BOOL CreateStatusBar();
    // The action of command `id` with its menu text.
    QAction* CommandAction(UINT id, const QString& menuText = QString());
    void LeaveHelpMode();

    QAction* m_pRecentFiles[4] = {};
    QLabel* m_pIndicators[3] = {};
    CHelpWindow* m_pHelpWindow = nullptr;
    BOOL m_bHelpMode = FALSE;
    QString m_strSavedIdleText;
    bool m_bPlaced = false;
};
