#include "document/correlindoc.h"

#include "common/guarded.h"
#include "framework/afxres.h"
#include "framework/archive.h"
#include "framework/olelock.h"
#include "framework/controls/richeditctrl.h"
#include "document/sqltextfile.h"
#include "framework/winapp.h"
#include "query/correlinview.h"

namespace {

const QString kDatabaseSection = QStringLiteral("Database");
const QString kLastDatabaseEntry = QStringLiteral("LastDatabase");

}  // namespace

COrrelinDoc::COrrelinDoc()
{
    MapCommands();
    MapCatalogCommands();
    ReadCatalogSettings();
    Guarded(kUnhandledErrorDoc, [this] {
        // The document is the automation object; its dispatch map is empty and its one
        // interface answers IID_IOrrelin. It keeps the application alive while it exists.
        EnableAutomation();
        AfxOleLockApp();
    });
}

QList<QUuid> COrrelinDoc::GetInterfaceMap() const
{
    return {IID_IOrrelin};
}

COrrelinDoc::~COrrelinDoc()
{
    Guarded(kUnhandledErrorDoc, [this] {
        CloseCatalogSets();
        AfxOleUnlockApp();
    });
    // m_database closes the catalog connection as it goes.
}

void COrrelinDoc::Serialize(CArchive& ar)
{
    const bool storing = ar.IsStoring();
    const bool completed = Guarded(kUnhandledErrorDoc, [&] {
        if (storing)
            StoreStrings(ar);
        else
            LoadStrings(ar);
    });
    // Reported above. Stored: the file on disk stays as it was. Loaded: the file was not
    // read whole, so it does not become the document's file.
    if (!completed)
        ar.Abort();
}

void COrrelinDoc::StoreStrings(CArchive& ar)
{
    if (m_pQueryView == nullptr) {
        // No query view yet: the document's content is what was loaded for it.
        ar << m_strPendingQuery;
        ar << m_strPendingDataSource;
        return;
    }
    if (!m_pQueryView->UpdateData(TRUE))
        throw CUserException();  // the data exchange has told the user already
    ar << m_pQueryView->m_strQuery;
    ar << m_pQueryView->m_strDataSource;
}

void COrrelinDoc::LoadStrings(CArchive& ar)
{
    // Read into locals, so that a damaged file leaves a consistent document: the query
    // when it was read whole (else empty), the data source only when it was read too.
    QString query;
    QString dataSource;
    try {
        ar >> query;
    } catch (...) {
        ApplyLoaded(QString(), nullptr);
        throw;
    }
    try {
        ar >> dataSource;
    } catch (...) {
        ApplyLoaded(query, nullptr);
        throw;
    }
    ApplyLoaded(query, &dataSource);
}

void COrrelinDoc::ApplyLoaded(const QString& query, const QString* dataSource)
{
    CWinApp* app = AfxGetApp();
    if (m_pQueryView != nullptr) {
        m_pQueryView->m_strQuery = query;
        if (dataSource != nullptr) {
            m_pQueryView->m_strDataSource = *dataSource;
            // The view's next initial update connects to the source named here.
            if (app != nullptr)
                app->WriteProfileString(kDatabaseSection, kLastDatabaseEntry, *dataSource);
        }
        m_pQueryView->UpdateData(FALSE);
        return;
    }
    m_strPendingQuery = query;
    if (dataSource != nullptr)
        m_strPendingDataSource = *dataSource;
    else
        m_strPendingDataSource = app != nullptr ? app->GetProfileString(kDatabaseSection, kLastDatabaseEntry)
                                                : QString();
    m_bPendingLoad = TRUE;
}

BOOL COrrelinDoc::OnNewDocument()
{
    BOOL result = TRUE;
    Guarded(kUnhandledErrorDoc, [&] {
        if (!CDocument::OnNewDocument()) {
            result = FALSE;
            return;
        }
        if (m_pQueryView != nullptr) {
            m_pQueryView->m_strQuery = QString();
            if (m_pQueryView->m_editQuery != nullptr)
                m_pQueryView->m_editQuery->SetWindowText(QString());
            // Emptying the box raises its change notification; a new document is unmodified all the same.
            SetModifiedFlag(FALSE);
        }
        m_strQueryFilePath.clear();
        m_bQueryFileBom = false;
    });
    return result;
}

BOOL COrrelinDoc::OnOpenDocument(const QString& pathName)
{
    BOOL result = FALSE;
    Guarded(kUnhandledErrorDoc, [&] {
        if (SqlTextFile::IsQueryFileName(pathName)) {
            result = OpenQueryFile(pathName);
            return;
        }
        result = CDocument::OnOpenDocument(pathName) ? TRUE : FALSE;
        if (result) {
            m_strQueryFilePath.clear();
            m_bQueryFileBom = false;
        }
    });
    return result;
}

void COrrelinDoc::OnCloseDocument()
{
    Guarded(kUnhandledErrorDoc, [this] {
        CloseCatalogSets();
        if (m_database.IsOpen())
            m_database.Close();
    });
    Guarded(kUnhandledErrorDoc, [this] { CDocument::OnCloseDocument(); });
}
