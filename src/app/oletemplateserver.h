#pragma once

#include "framework/afx.h"

#include <QUuid>

class CDocTemplate;

constexpr int OAT_DISPATCH_OBJECT = 1;

// The document's automation class factory. Holds the class id and the template it
// serves; the session-bus service that answers for it is registered elsewhere.
class COleTemplateServer final {
public:
    COleTemplateServer() = default;
    COleTemplateServer(const COleTemplateServer&) = delete;
    COleTemplateServer& operator=(const COleTemplateServer&) = delete;

    void ConnectTemplate(const QUuid& clsid, CDocTemplate* docTemplate, BOOL multiInstance);
    void UpdateRegistry(int appType);

    const QUuid& GetClassId() const { return m_clsid; }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsMultiInstance() const { return m_bMultiInstance; }

private:
    QUuid m_clsid;
    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bMultiInstance = FALSE;
};

// The automation class "Orrelin.Document": fixed for all versions.
inline const QUuid kOrrelinDocumentClsid{QStringLiteral("{713512c2-a593-44c4-a22f-d52544706028}")};
