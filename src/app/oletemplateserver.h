#pragma once

#include "framework/afx.h"
#include "framework/ole/oleobjectfactory.h"

#include <QUuid>

#include <memory>

class CDocTemplate;
class COleDocumentService;

constexpr int OAT_DISPATCH_OBJECT = 1;

// The document's automation class factory: the class id, the template it serves and,
// once registered, the session-bus service that offers the document.
class COleTemplateServer final : public COleObjectFactory {
public:
    COleTemplateServer();
    ~COleTemplateServer() override;

    // The ProgID (the bus name) is the template's registry file type id.
    void ConnectTemplate(const QUuid& clsid, CDocTemplate* docTemplate, BOOL multiInstance);
    // Writes the session bus's activation file, which starts the program with /Automation.
    void UpdateRegistry(int appType);
    BOOL UpdateRegistry() override;
    // Connects to the session bus, makes the document (with its frame and query view,
    // none of them shown) and offers it under the ProgID. When the service is released
    // the frame closes and the program ends.
    BOOL Register() override;

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsMultiInstance() const { return m_bMultiInstance; }
    COleDocumentService* GetService() const { return m_pService.get(); }

private:
    void OnReleased();

    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bMultiInstance = FALSE;
    std::unique_ptr<COleDocumentService> m_pService;
};

// The automation class "Orrelin.Document": fixed for all versions.
inline const QUuid kOrrelinDocumentClsid{QStringLiteral("{713512c2-a593-44c4-a22f-d52544706028}")};
