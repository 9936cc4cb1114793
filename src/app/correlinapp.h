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
    // /Register: the registration a start writes, then a successful end, or an end with 1
    // after saying on standard error what could not be written. /Unregister: the files of
    // that registration removed.
    BOOL Register() override;
    BOOL Unregister() override;

    // Shows `newView` in the frame's pane in place of the active view; returns the view
    // that was active (store it back into m_pHiddenView to toggle).
    CView* SwitchView(CView* newView);

    // What the process returns when InitInstance returned FALSE: 0 for --help, --version,
    // /Register and /Unregister, 1 for any other start that ends there (one that failed,
    // or asked for what is not available).
    int GetStartExitCode() const { return m_nStartExitCode; }

    CView* m_pHiddenView = nullptr;
    COleTemplateServer m_server;

private:
    int m_nStartExitCode = 1;
    QStringList m_registrationFailures;  // of this start's registration
};
