#pragma once

#include "app/oletemplateserver.h"
#include "framework/winapp.h"

class CView;

// The application object: start-up, the application's commands, the splash window's
// first look at every key and mouse press, and the swapping of the two views.
class COrrelinApp final : public CWinApp {
public:
    COrrelinApp();
    ~COrrelinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(QObject* target, QEvent* event) override;

    // Shows `newView` in the frame's pane in place of the active view; returns the view
    // that was active (store it back into m_pHiddenView to toggle).
    CView* SwitchView(CView* newView);

    // What the process returns when InitInstance returned FALSE: 0 for --help, --version
    // and an automation start, 1 for a start that failed.
    int GetStartExitCode() const { return m_nStartExitCode; }

    CView* m_pHiddenView = nullptr;
    COleTemplateServer m_server;

private:
    int m_nStartExitCode = 1;
};
