/*
 * Puts the query view into the program's real frame, so that a benchmark drives the same widgets
 * the program shows. The constructor builds application object, document, frame and view in that
 * order, since the view's creation context points to the document and the frame. Connect then runs
 * the initial update and opens the data source.
 */
#include "benchhost.h"

#include "app/mainframe.h"
#include "common/resource.h"
#include "document/correlindoc.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"
#include "framework/winapp.h"
#include "query/correlinview.h"


BenchHost::BenchHost()
    : m_pApp(std::make_unique<CWinApp>(QStringLiteral("Orrelin"))), m_pDoc(std::make_unique<COrrelinDoc>())
{
    m_pApp->SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
    // The program's own frame, with the status bar whose message pane shows the progress.
    m_pFrame = new CMainFrame;
    m_pFrame->LoadFrame(IDR_MAINFRAME);
    m_pFrame->resize(1024, 768);
    // Without a pane area the view is created directly in the frame.
    QWidget* paneParent = m_pFrame->PaneArea() != nullptr ? m_pFrame->PaneArea() : static_cast<QWidget*>(m_pFrame);
    CCreateContext context;
    context.m_pCurrentDoc = m_pDoc.get();
    context.m_pCurrentFrame = m_pFrame;
    m_pView = new COrrelinView;
    m_pView->Create(QString(), WS_CHILD | WS_VISIBLE, QRect(), paneParent, AFX_IDW_PANE_FIRST, &context);
    m_pFrame->SetActiveView(m_pView);
    m_pFrame->show();
}

BenchHost::~BenchHost()
{
    // Runs before the members go, so the frame is destroyed while the document and the application
    // object still exist.
    delete m_pFrame;
}

bool BenchHost::Connect(const QString& dsn)
{
    m_pApp->WriteProfileString(QStringLiteral("Database"), QStringLiteral("LastDatabase"), dsn);
    m_pFrame->InitialUpdateFrame(m_pDoc.get(), TRUE);
    m_pView->m_strDataSource = dsn;
    return m_pView->Connect(dsn) != FALSE;
}
