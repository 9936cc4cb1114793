#include "app/oletemplateserver.h"

#include "common/guarded.h"
#include "framework/doctemplate.h"
#include "framework/document.h"
#include "framework/framewnd.h"
#include "framework/ole/oledocumentservice.h"
#include "framework/shell/desktopregistration.h"

#include <QCoreApplication>

namespace {

// The object's interface: the first part of the ProgID with the interface's own name.
QString InterfaceName(const QString& progId)
{
    // For example, "Orrelin.Document" gives "Orrelin.IOrrelin".
    return progId.section(u'.', 0, 0) + QStringLiteral(".IOrrelin");
}

}  // namespace

COleTemplateServer::COleTemplateServer() = default;

COleTemplateServer::~COleTemplateServer() = default;

void COleTemplateServer::ConnectTemplate(const QUuid& clsid, CDocTemplate* docTemplate, BOOL multiInstance)
{
    m_clsid = clsid;
    m_pDocTemplate = docTemplate;
    m_bMultiInstance = multiInstance;
    // Cleared first, so a null template leaves no ProgID from an earlier call, and UpdateRegistry
    // and Register then return FALSE.
    m_strProgID.clear();
    if (docTemplate != nullptr)
        docTemplate->GetDocString(m_strProgID, CDocTemplate::regFileTypeId);
}

void COleTemplateServer::UpdateRegistry(int /*appType*/, QStringList* failures)
{
    QString why;
    if (!WriteActivationFile(&why) && failures != nullptr)
        failures->append(why);
}

BOOL COleTemplateServer::UpdateRegistry()
{
    return WriteActivationFile(nullptr) ? TRUE : FALSE;
}

bool COleTemplateServer::WriteActivationFile(QString* why) const
{
    if (m_strProgID.isEmpty())
        return false;
    return DesktopRegistration::WriteFromResource(
        QStringLiteral(":/desktop/Orrelin.Document.service"), DesktopRegistration::ActivationFilePath(m_strProgID),
        DesktopRegistration::ProgramPath(), &DesktopRegistration::QuoteForBusService, why);
}

BOOL COleTemplateServer::Register()
{
    if (m_pDocTemplate == nullptr || m_strProgID.isEmpty() || m_pService)
        return FALSE;
    auto service = std::make_unique<COleDocumentService>(m_strProgID, m_clsid, InterfaceName(m_strProgID));
    if (!service->Connect() || !service->Offer())
        return FALSE;
    QObject::connect(service.get(), &COleDocumentService::Wanted, service.get(), [this] { MakeDocument(); });
    QObject::connect(service.get(), &COleDocumentService::Released, service.get(), [this] { OnReleased(); });
    m_pService = std::move(service);
    return TRUE;
}

void COleTemplateServer::MakeDocument()
{
    bool served = false;
    m_bMakingDocument = true;
    Guarded(kUnhandledError, [&] {
        // The client is answered as soon as the document, the frame and the view exist,
        // before the view connects (which may ask the user, or fail at length).
        auto serve = [&](CDocument* doc) {
            served = true;
            m_pService->Serve(doc);
        };
        if (auto* single = dynamic_cast<CSingleDocTemplate*>(m_pDocTemplate)) {
            single->OpenDocumentFile(QString(), FALSE, serve);
        } else if (CDocument* doc = m_pDocTemplate->OpenDocumentFile(QString(), FALSE)) {
            serve(doc);
        }
    });
    m_bMakingDocument = false;
    if (!served)
        m_pService->Refuse();
    if (m_bReleaseWaiting)
        OnReleased();
}

void COleTemplateServer::OnReleased()
{
    // Not under the view's initial update (a box may be open there): once it is done.
    if (m_bMakingDocument) {
        m_bReleaseWaiting = true;
        return;
    }
    m_bReleaseWaiting = false;
    // Nothing holds the document any more: it closes with its frame, and the program ends.
    if (auto* single = dynamic_cast<CSingleDocTemplate*>(m_pDocTemplate)) {
        if (CFrameWnd* frame = single->GetFrame())
            frame->close();
    }
    QCoreApplication::quit();
}
