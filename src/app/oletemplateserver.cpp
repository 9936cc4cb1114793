/*
 * Offers the program's document as an automation object on the session bus. ConnectTemplate comes
 * first: it records the template and takes the ProgID from it, and both the activation file and
 * Register depend on that text. Register then connects a service, has the template make the
 * document and hands it over. When the service reports its release, OnReleased closes the frame
 * and ends the program.
 */
#include "app/oletemplateserver.h"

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

void COleTemplateServer::UpdateRegistry(int /*appType*/)
{
    UpdateRegistry();
}

BOOL COleTemplateServer::UpdateRegistry()
{
    if (m_strProgID.isEmpty())
        return FALSE;
    return DesktopRegistration::WriteFromResource(
               QStringLiteral(":/desktop/Orrelin.Document.service"),
               DesktopRegistration::ActivationFilePath(m_strProgID), QCoreApplication::applicationFilePath(),
               &DesktopRegistration::QuoteForBusService)
               ? TRUE
               : FALSE;
}

BOOL COleTemplateServer::Register()
{
    // A second call while a service is held returns FALSE and leaves that service in place.
    if (m_pDocTemplate == nullptr || m_strProgID.isEmpty() || m_pService)
        return FALSE;
    // Held locally until everything has succeeded: an early return destroys the service and leaves
    // m_pService null.
    auto service = std::make_unique<COleDocumentService>(m_strProgID, m_clsid, InterfaceName(m_strProgID));
    if (!service->Connect())
        return FALSE;
    // Made only after the bus connection stands, so a failed Connect creates no document.
    CDocument* doc = m_pDocTemplate->OpenDocumentFile(QString(), FALSE);
    if (doc == nullptr || !service->Offer(doc))
        return FALSE;
    QObject::connect(service.get(), &COleDocumentService::Released, service.get(), [this] { OnReleased(); });
    m_pService = std::move(service);
    return TRUE;
}

void COleTemplateServer::OnReleased()
{
    // Nothing holds the document any more: it closes with its frame, and the program ends.
    if (auto* single = dynamic_cast<CSingleDocTemplate*>(m_pDocTemplate)) {
        if (CFrameWnd* frame = single->GetFrame())
            frame->close();
    }
    QCoreApplication::quit();
}
