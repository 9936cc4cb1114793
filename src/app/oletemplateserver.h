#pragma once

#include "framework/afx.h"
#include "framework/ole/oleobjectfactory.h"

#include <QString>
#include <QStringList>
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
    // Writes the session bus's activation file, which starts the program with /Automation;
    // when it cannot, says why in `failures`.
    void UpdateRegistry(int appType, QStringList* failures = nullptr);
    BOOL UpdateRegistry() override;
    // Connects to the session bus and takes the ProgID at once. The document (with its
    // frame and query view, none of them shown) is made when a client first calls it.
    // When the service is released the frame closes and the program ends.
    BOOL Register() override;

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsMultiInstance() const { return m_bMultiInstance; }
    COleDocumentService* GetService() const { return m_pService.get(); }

private:
    bool WriteActivationFile(QString* why) const;
    void MakeDocument();
    void OnReleased();

    CDocTemplate* m_pDocTemplate = nullptr;
    BOOL m_bMultiInstance = FALSE;
    std::unique_ptr<COleDocumentService> m_pService;
    bool m_bMakingDocument = false;
    bool m_bReleaseWaiting = false;
};

// The automation class "Orrelin.Document": fixed for all versions.
inline const QUuid kOrrelinDocumentClsid{QStringLiteral("{713512c2-a593-44c4-a22f-d52544706028}")};
