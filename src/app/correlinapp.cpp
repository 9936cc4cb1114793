#include "app/correlinapp.h"

#include "about/aboutdialog.h"
#include "common/guarded.h"
#include "app/mainframe.h"
#include "common/resource.h"
#include "app/splashwindow.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/commandlineinfo.h"
#include "framework/controls/rowarena.h"
#include "framework/doctemplate.h"
#include "framework/messageservice.h"
#include "framework/shell/desktopregistration.h"
#include "query/correlinview.h"

#include <QTextStream>

#include <cstdio>

namespace {

constexpr char kRegistryKey[] = "Varnholt Systems, Inc";
constexpr char kHiddenViewName[] = "AnyWindowName";

void PrintUsage()
{
    QTextStream out(stdout);
    out << "Usage: orrelin [options] [file.orv]\n"
           "Runs SQL against the ODBC data sources of this computer.\n"
           "\n"
           "  file.orv                 open this query document\n"
           "  /p file.orv              print its query text on the default printer and end\n"
           "  /pt file.orv printer     print it on the named printer and end\n"
           "  /Automation, /Embedding  start as the automation service \"Orrelin.Document\" on\n"
           "                           the session bus, with no window\n"
           "  /Register, /Unregister   write or remove the desktop registration and end\n"
           "  --help                   show this text and end\n"
           "  --version                show the version and end\n";
}

// Stands in for the OLE libraries' start: the session bus is reached only when the
// automation service registers (step 9), which reports a missing bus the same way.
BOOL AfxOleInit()
{
    return TRUE;
}

}  // namespace

COrrelinApp::COrrelinApp() : CWinApp(QStringLiteral("Orrelin"))
{
    MapCommand(ID_APP_ABOUT, [] { Guarded(kUnhandledError, [] { ShowAboutBox(); }); });
    MapCommand(ID_FILE_NEW, [this] { Guarded(kUnhandledError, [this] { OnFileNew(); }); });
    MapCommand(ID_FILE_OPEN, [this] { Guarded(kUnhandledError, [this] { OnFileOpen(); }); });
    MapCommand(ID_FILE_PRINT_SETUP, [this] { Guarded(kUnhandledError, [this] { OnFilePrintSetup(); }); });
}

COrrelinApp::~COrrelinApp() = default;

int COrrelinApp::ExitInstance()
{
    // The frame has destroyed the hidden view with its other children by now.
    m_pHiddenView = nullptr;
    return CWinApp::ExitInstance();
}

BOOL COrrelinApp::InitInstance()
{
    // 1. A first look at the command line: the splash flag (and our own --help, --version).
    {
        CCommandLineInfo info;
        ParseCommandLine(info);
        if (info.m_bShowHelp || info.m_bShowVersion) {
            if (info.m_bShowHelp)
                PrintUsage();
            else
                QTextStream(stdout) << "Orrelin " << ORRELIN_VERSION << "\n";
            m_nStartExitCode = 0;
            return FALSE;
        }
        CSplashWindow::EnableSplash(info.m_bShowSplash);
    }

    // 2.
    if (!AfxOleInit()) {
        AfxMessageBox(IDP_OLE_INIT_FAILED, MB_OK, IDP_OLE_INIT_FAILED);
        return FALSE;
    }

    // 3. Nothing to initialise: the rich edit and the controls are Qt's. A result list's
    // files that a crashed run left in the cache folder go now.
    CRowArena::SweepLeftovers();

    // 4.
    SetRegistryKey(QString::fromLatin1(kRegistryKey));
    LoadStdProfileSettings(4);

    // 5.
    auto* docTemplate = new CSingleDocTemplate(
        IDR_MAINFRAME, [] { return new COrrelinDoc; }, [] { return new CMainFrame; },
        [] { return new COrrelinView; });
    AddDocTemplate(docTemplate);

    // 6.
    m_server.ConnectTemplate(kOrrelinDocumentClsid, docTemplate, TRUE);

    // 7. The file type on the desktop, with its open, print and print-to actions.
    EnableShellOpen();
    RegisterShellFileTypes(TRUE, &m_registrationFailures);

    // 8.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);

    // 9. The document is offered on the session bus; no window shows. Without a bus the
    // start ends as when the OLE libraries would not start.
    if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated) {
        if (!COleObjectFactory::RegisterAll()) {
            AfxMessageBox(IDP_OLE_INIT_FAILED, MB_OK, IDP_OLE_INIT_FAILED);
            return FALSE;
        }
        return TRUE;
    }

    // 10. The bus's activation file, refreshed at every ordinary start.
    m_server.UpdateRegistry(OAT_DISPATCH_OBJECT, &m_registrationFailures);
    COleObjectFactory::UpdateRegistryAll(TRUE);

    // 11. The document, the frame and the query view (a new document or the file named).
    if (!ProcessShellCommand(cmdInfo)) {
        const bool printOnly = cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrint
                               || cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo;
        // A print-only start succeeds only when the pages went to the printer.
        if (printOnly)
            m_nStartExitCode = m_nLastPrintOutcome == PrintDone ? 0 : 1;
        return FALSE;
    }
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    if (frame == nullptr)
        return FALSE;

    // 12. The table properties view, hidden beside the query view, on the same document.
    auto* tableView = new CTableView;
    CCreateContext context;
    context.m_pCurrentDoc = frame->GetActiveDocument();
    if (context.m_pCurrentDoc == nullptr)
        context.m_pCurrentDoc = docTemplate->GetOnlyDocument();
    if (tableView->Create(QString::fromLatin1(kHiddenViewName), WS_CHILD, QRect(), frame,
                          AFX_IDW_PANE_FIRST + 1, &context)) {
        m_pHiddenView = tableView;
        // 13.
        tableView->OnInitialUpdate();
    } else {
        delete tableView;  // the program runs on without the catalog list
    }

    // 14.
    frame->show();
    frame->repaint();

    // 15. A file dropped on the frame opens as the document.
    frame->setAcceptDrops(true);
    return TRUE;
}

BOOL COrrelinApp::Register()
{
    // Everything is written by the start itself (steps 7 and 10); what could not be is
    // said here.
    if (m_registrationFailures.isEmpty()) {
        m_nStartExitCode = 0;
        return TRUE;
    }
    QTextStream err(stderr);
    err << "Orrelin could not register itself with the desktop:\n";
    for (const QString& why : std::as_const(m_registrationFailures))
        err << "  " << why << "\n";
    m_nStartExitCode = 1;
    return FALSE;
}

BOOL COrrelinApp::Unregister()
{
    UnregisterShellFileTypes();
    DesktopRegistration::Remove(DesktopRegistration::ActivationFilePath(m_server.GetProgID()));
    m_nStartExitCode = 0;
    return TRUE;
}

BOOL COrrelinApp::PreTranslateMessage(QObject* target, QEvent* event)
{
    if (CSplashWindow::FilterAppMessage(target, event))
        return TRUE;
    return CWinApp::PreTranslateMessage(target, event);
}

