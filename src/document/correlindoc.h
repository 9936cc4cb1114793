#pragma once

#include "framework/db/database.h"
#include "framework/document.h"

#include <QString>
#include <QUuid>

class CCmdUI;
class CColumnInfoSet;
class CListCtrl;
class COrrelinView;
class CProcedureSet;
class CStatisticsSet;
class CTableListSet;
class CTableView;

// The automation interface of the document; fixed for good.
inline constexpr QUuid IID_IOrrelin{0x56eab510, 0x358c, 0x4297, 0x8b, 0x57, 0x77, 0xb4, 0x8f, 0xf8, 0x14, 0xe9};

constexpr int CATALOG_TABLES = 200;
constexpr int CATALOG_COLUMNS = 300;
constexpr int CATALOG_PROCEDURES = 400;
constexpr int CATALOG_STATISTICS = 500;

// The one document: the saved query with its data-source name, the catalog connection
// and its recordsets, and both views.
class COrrelinDoc : public CDocument {
public:
    COrrelinDoc();
    ~COrrelinDoc() override;

    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const QString& pathName) override;
    void OnCloseDocument() override;
    // Answers IID_IOrrelin (with the document's dispatch interface, whose map is empty).
    QList<QUuid> GetInterfaceMap() const override;

    // catalog loading
    BOOL OpenCatalog();
    BOOL LoadTableList();
    void LoadColumnInfo(const char* tableName);
    BOOL LoadProcedures();
    BOOL LoadStatistics();
    // The last load of columns, procedures or statistics failed with a report (a caught
    // exception): the callers' own "nothing to show" messages would only repeat it.
    BOOL LastLoadReported() const { return m_bLastLoadReported; }
    // view switching and catalog commands
    void ShowCatalog(int mode);
    void OnTables();                          // 32771
    void OnQueryView();                       // 32772 and 32777
    void OnStatistics();                      // 32775
    void OnUpdateTables(CCmdUI* ui);          // 32771 and 32772
    void OnUpdateSwitchViews(CCmdUI* ui);     // 32777
    // edit commands: they act on the query box whichever control has the focus
    void OnEditCopy();                        // 57634
    void OnEditCut();                         // 57635
    void OnEditUndo();                        // 57643
    void OnEditPaste();                       // 57637
    void OnUpdateEditCopy(CCmdUI* ui);        // 57634 and 57635
    void OnUpdateEditUndo(CCmdUI* ui);
    void OnUpdateEditPaste(CCmdUI* ui);
    // Reads the table list again and shows it in the Tables list (and the table
    // properties view's tables list while it shows), keeping the chosen table.
    void RefreshTables();                     // 32810
    void OnUpdateRefreshTables(CCmdUI* ui);
    // View > Catalog: the six settings, kept in the profile; a change shows at once.
    void OnCatalogSetting(UINT id);           // 32811 to 32816
    void OnUpdateCatalogSetting(CCmdUI* ui);
    // Says in the status bar whose columns the column set holds.
    void SayColumnsListed(const char* tableName);
    // New, Open, Save, Save As, Print Setup, Print Query and Print Preview
    void OnUpdateFileCommands(CCmdUI* ui);
    // File Open with the plain query files beside the documents
    void OnFileOpen();                        // 57601
    // The query text alone to a ".sql" file
    void OnFileSaveQueryAs();                 // 32791
    // The statements run before: one of them into the query box
    void OnEditHistory();                     // 32790
    void OnUpdateEditHistory(CCmdUI* ui);
    // Find in the list of the view that is showing
    void OnFind();                            // 32778
    void OnUpdateFind(CCmdUI* ui);
    // The index of the next item, after (direction 0) or before (1) the selection mark,
    // whose text in `column` holds `text`, case ignored; -1 (and a message) when none.
    int FindInList(QString text, int direction, int column, BOOL wholeWord, CListCtrl* list);

    CDatabase m_database;
    CTableListSet* m_pTableListSet = nullptr;
    BOOL m_bIncludeSystemTables = TRUE;
    BOOL m_bIncludeViews = TRUE;
    BOOL m_bIncludeSynonyms = TRUE;
    CColumnInfoSet* m_pColumnInfoSet = nullptr;
    BOOL m_bShowLength = TRUE;
    BOOL m_bShowPrecision = TRUE;
    BOOL m_bShowNullable = TRUE;
    CStatisticsSet* m_pStatisticsSet = nullptr;
    CProcedureSet* m_pProcedureSet = nullptr;
    int m_nCatalogMode = CATALOG_TABLES;
    BOOL m_bPendingLoad = FALSE;
    QString m_strPendingDataSource;
    QString m_strPendingQuery;
    COrrelinView* m_pQueryView = nullptr;
    CTableView* m_pTableView = nullptr;
    // The plain query file the query came from or was last saved to ("" when none), and
    // whether it started with a byte order mark: Save Query As proposes it and keeps the mark.
    QString m_strQueryFilePath;
    bool m_bQueryFileBom = false;

private:
    BOOL m_bLastLoadReported = FALSE;
    // The document's command map.
    void MapCommands();
    void MapCatalogCommands();
    // The six catalog settings as the profile keeps them (each on unless turned off).
    void ReadCatalogSettings();
    // The setting command `id` stands for, or null.
    BOOL* CatalogSetting(UINT id);
    // The list Find searches: the result list while the query view shows, else the table
    // properties view's; null when that view does not exist.
    CListCtrl* ListToSearch() const;
    // Shows the hidden view in place of the showing one; nothing when there is none.
    void SwapViews();
    // Closes and destroys every catalog set (pointers null).
    void CloseCatalogSets();
    void StoreStrings(CArchive& ar);
    void LoadStrings(CArchive& ar);
    // Puts loaded strings where they belong; a data source that could not be read
    // (damaged file) leaves the current one in place and the profile alone.
    void ApplyLoaded(const QString& query, const QString* dataSource);
    // A ".sql" or ".txt" file opened: its text becomes the query of a new untitled document.
    // A file that is not UTF-8 text is refused with a message, the document left as it was.
    BOOL OpenQueryFile(const QString& pathName);
};
