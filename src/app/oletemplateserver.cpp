#include "app/oletemplateserver.h"

void COleTemplateServer::ConnectTemplate(const QUuid& clsid, CDocTemplate* docTemplate, BOOL multiInstance)
{
    m_clsid = clsid;
    m_pDocTemplate = docTemplate;
    m_bMultiInstance = multiInstance;
}

void COleTemplateServer::UpdateRegistry(int /*appType*/)
{
    // Nothing to refresh until the service registers itself on the session bus.
}
