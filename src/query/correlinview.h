#pragma once

#include "framework/controls/staticctrl.h"
#include "framework/db/connectattempt.h"
#include "framework/formview.h"
#include "query/columninfo.h"
#include "query/resultcopy.h"

#include <sql.h>
#include <sqlext.h>

#include <string_view>
#include <vector>

class CComboBox;
class CListCtrl;
class COrrelinDoc;
class CRichEditCtrl;
class QMenu;
class QPoint;
class QPushButton;

using CButton = QPushButton;

// The query workspace: the form of template 101 that owns the program's ODBC
// environment and connection, lists the data sources, connects, runs statements and
// shows their results and diagnostics.
class COrrelinView : public CFormView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(COrrelinView)
public:
    static constexpr int kColumnInfoRecords = 300;

    COrrelinView();
    ~COrrelinView() override;

    COrrelinDoc* GetDocument() const;

    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, long hint) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;

    // ODBC connection
    void AllocHandles();
    void FreeHandles();
    static BOOL IsOdbcFailure(SQLRETURN rc);
    BOOL Connect(const QString& name);
    void ShowDiagnostics(SQLRETURN rc, const QString& context, SQLSMALLINT handleType, SQLHANDLE handle);
    void FillDataSourceList();
    void ClearCombo(CComboBox* combo);
    void OnAddDataSource();

    // the form
    void OnSelchangeDataSource();
    void EnableControls(BOOL enable);
    // The start's connection waits until the window shows (it is made from the event loop).
    bool IsConnectPending() const { return m_bConnectPending; }

    // running queries
    void OnRun();
    // `selection`: the statement is the query box's selected text, which the run leaves
    // as it is.
    void RunQuery(const char* statement, bool selection = false);
    // RunQuery; when the run lost the connection, offers to reconnect and run it again.
    void RunAndReconnect(const char* statement, bool selection = false);
    static QString SqlTypeName(SQLSMALLINT type);

    // The further results of the last run's statement: View > Next Result and Previous
    // Result fill the list with them.
    int GetResultCount() const { return static_cast<int>(m_results.size()); }
    int GetResultIndex() const { return m_nResult; }
    void ShowResult(int index);

    // the result list's context menu: copying rows, selecting all, exporting as CSV
    void FillResultsMenu(QMenu& menu);
    void OnResultsContextMenu(const QPoint& pos);
    void CopyResults(bool headers);
    void SelectAllResults();
    void OnExportResults();
    // Writes the whole result to `path` as CSV; FALSE (reported) when it could not.
    BOOL ExportResults(const QString& path);

    // table shortcuts and query-text commands
    void FillTableList();
    // FillTableList, keeping the chosen table chosen while it is still listed.
    void RefillTableList();
    // After a statement that ran without failing: one that may have changed the catalog
    // has the document read its tables again.
    void RefreshTablesAfter(std::string_view statement);
    // Whether the statement's first keyword (after blanks and comments) is CREATE, DROP,
    // ALTER or RENAME.
    static bool ChangesCatalog(std::string_view statement);
    void OnQueryTextChange();
    void OnReturnAllRows();
    void OnClear();
    void OnColumns();
    void OnSprocs();

    // printing the query text
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;

    SQLHENV m_henv = SQL_NULL_HENV;
    SQLHDBC m_hdbc = SQL_NULL_HDBC;
    CButton* m_btnTables = nullptr;
    CButton* m_btnColumns = nullptr;
    CButton* m_btnSprocs = nullptr;
    CStatic* m_staticSourceCount = nullptr;
    CStatic* m_staticTableCount = nullptr;
    CButton* m_btnClear = nullptr;
    CButton* m_btnReturnAll = nullptr;
    CRichEditCtrl* m_editQuery = nullptr;
    CListCtrl* m_listResults = nullptr;
    CRichEditCtrl* m_editMessages = nullptr;
    CComboBox* m_comboTables = nullptr;
    CButton* m_btnRun = nullptr;
    CStatic* m_staticColumns = nullptr;
    CStatic* m_staticRows = nullptr;
    CComboBox* m_comboDataSources = nullptr;
    QString m_strQuery;
    // Record k describes result column k (record 0 unused); grows past 300 with the result.
    std::vector<ColumnInfo> m_columnInfo;
    QString m_strDataSource;
    BOOL m_bConnected = FALSE;
    BOOL m_bQueryViewShown = TRUE;
    QString m_strConnect;
    QString m_strTable;

    // Connects the caller's handles with `connect` as the view's own connection is made: on
    // a worker, with Cancel and Esc, the dialogs on this thread when `prompting`. The handles
    // are null afterwards when the attempt was cancelled (the driver still has them).
    SQLRETURN ConnectOnWorker(SQLHENV& henv, SQLHDBC& hdbc, const QString& connect, QString& completed,
                              bool prompting);

protected:
    void OnShowWindow(BOOL show, UINT status) override;
    void keyPressEvent(QKeyEvent* event) override;  // WM_CHAR on the form itself
    // Ctrl+Enter in the query box is the run key only: while Run is disabled it does nothing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Connects to m_strDataSource; then the document's catalog and the Tables list, or an
    // empty Tables list; then the buttons.
    void ConnectAndLoadTables();
    // Every control member is bound to its control of the form.
    bool ControlsBound() const;
    // The data-source list no longer holds the data sources the driver manager lists.
    bool ListIsStale() const;
    // Keeps the last run's further results (the first is in the list) and says so.
    void KeepResults(std::vector<ResultCopy> rest, const QString& firstPane, bool selection);

    // [0] is the first result's place, a copy of the list once another is shown; empty
    // when the statement had one result.
    std::vector<ResultCopy> m_results;
    int m_nResult = 0;
    bool m_bFirstKept = false;
    QString m_strFirstPane;
    bool m_bSelectionRun = false;

    // One connection attempt on a worker while the window answers, with Cancel and Esc.
    // `henv`/`hdbc` (both or neither): handles the attempt takes and gives back, null when it
    // was cancelled; neither: the attempt's own, closed after.
    CConnectAttempt::Result AttemptOnWorker(const QString& connect, QString& completed, SQLHENV* henv,
                                            SQLHDBC* hdbc);

    bool m_bConnectPending = false;
    int m_nInitialUpdates = 0;  // a start's connection left pending by an earlier update is dropped
    bool m_bConnectionLost = false;  // the last diagnostics said the connection is gone
};

// Whether runs fetch rowsets into bound buffers where the driver takes a row array (the
// default); off, every cell is read on its own. Both show the same cells.
void SetRowArrayFetch(bool enabled);

QString IntToString(int value);
QString DoubleToString(double value);
// A new NUL-terminated copy (length + 1 bytes) of the text in UTF-8; release with delete[].
char* DuplicateString(const QString& text);
