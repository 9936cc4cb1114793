#include "query/correlinview.h"

#include "common/guarded.h"
#include "common/resource.h"
#include "catalog/tablelistset.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"
#include "framework/cmdui.h"
#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/framewnd.h"
#include "framework/controls/listctrl.h"
#include "framework/messageservice.h"
#include "framework/controls/richeditctrl.h"
#include "framework/winapp.h"
#include "query/waitscope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// The read at start and the write in the destructor must use the same section and entry, or the
// last data source is not found again.
const char kProfileSection[] = "Database";
const char kProfileEntry[] = "LastDatabase";

// The profile lives with the application object; without one there is nothing to read.
QString ReadLastDatabase()
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->GetProfileString(QString::fromLatin1(kProfileSection),
                                                  QString::fromLatin1(kProfileEntry))
                          : QString();
}

// A window larger than the form: the result list takes the extra height and width; the
// query box, the Messages pane and their frames the extra width. The rest keeps its place.
const QList<FormGrowth> kFormGrowth = {
    {IDC_RESULTS, {}, Qt::Horizontal | Qt::Vertical},
    {IDC_QUERY, {}, Qt::Horizontal},
    {IDC_MESSAGES, {}, Qt::Horizontal},
    {-1, QStringLiteral("Query Text"), Qt::Horizontal},
    {-1, QStringLiteral("Messages"), Qt::Horizontal},
};

void WriteLastDatabase(const QString& name)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(QString::fromLatin1(kProfileSection), QString::fromLatin1(kProfileEntry), name);
}

// Text that the program itself puts into the query box (data exchange) is not an edit of
// the user's: the document's modified flag stays as it was.
class KeepModifiedFlag final {
public:
    // The flag is taken here, so the object must exist before the text is put into the box. A null
    // document is accepted and makes both ends do nothing.
    explicit KeepModifiedFlag(CDocument* doc) : m_pDoc(doc), m_bModified(doc != nullptr && doc->IsModified()) {}
    // Puts back the earlier value instead of clearing it: a document that already had unsaved
    // edits stays modified.
    ~KeepModifiedFlag()
    {
        if (m_pDoc != nullptr)
            m_pDoc->SetModifiedFlag(m_bModified ? TRUE : FALSE);
    }
    // A copy would write the flag a second time when it went out of scope.
    KeepModifiedFlag(const KeepModifiedFlag&) = delete;
    KeepModifiedFlag& operator=(const KeepModifiedFlag&) = delete;

private:
    CDocument* m_pDoc;
    bool m_bModified;
};

}  // namespace

COrrelinView::COrrelinView()
    : CFormView(IDD_ORRELIN_FORM), m_columnInfo(static_cast<size_t>(kColumnInfoRecords) + 1)
{
    AllocHandles();
    m_strQuery = QString();
    m_bQueryViewShown = TRUE;
    m_bConnected = FALSE;

    MapCommand(IDC_ADD_DATASOURCE, [this] { OnAddDataSource(); });
    // Also F5 and Ctrl+Enter, which run only when the button could be clicked.
    MapCommand(IDC_RUN, [this] {
        if (m_btnRun == nullptr || m_btnRun->isEnabled())
            OnRun();
    });
    MapUpdate(IDC_RUN, [this](CCmdUI* ui) { ui->Enable(m_btnRun != nullptr && m_btnRun->isEnabled()); });
    MapCommand(IDC_RETURN_ALL_ROWS, [this] { OnReturnAllRows(); });
    MapCommand(IDC_CLEAR, [this] { OnClear(); });
    MapCommand(ID_COLUMNS, [this] { OnColumns(); });
    MapCommand(IDC_SPROCS, [this] { OnSprocs(); });
    MapCommand(ID_VIEW_NEXT_RESULT, [this] { ShowResult(m_nResult + 1); });
    MapCommand(ID_VIEW_PREVIOUS_RESULT, [this] { ShowResult(m_nResult - 1); });
    MapUpdate(ID_VIEW_NEXT_RESULT, [this](CCmdUI* ui) { ui->Enable(m_nResult + 1 < GetResultCount()); });
    MapUpdate(ID_VIEW_PREVIOUS_RESULT, [this](CCmdUI* ui) { ui->Enable(m_nResult > 0); });
    MapPrintCommands();

    SetFormGrowth(kFormGrowth);
}

COrrelinView::~COrrelinView()
{
    FreeHandles();
    Guarded(kUnhandledError, [this] {
        // m_strDataSource is set before a connection is tried, so a data source that refused the
        // connection is remembered too.
        WriteLastDatabase(m_strDataSource);
        // Cleared only while it still points here; otherwise the pointer of another view that has
        // since registered itself would be lost.
        if (COrrelinDoc* doc = GetDocument(); doc != nullptr && doc->m_pQueryView == this)
            doc->m_pQueryView = nullptr;
    });
}

COrrelinDoc* COrrelinView::GetDocument() const
{
    // Null without a document or with one of another class, so callers test the result.
    return dynamic_cast<COrrelinDoc*>(CFormView::GetDocument());
}

void COrrelinView::DoDataExchange(CDataExchange* dx)
{
    CFormView::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(ID_TABLES), m_btnTables);
    DDX_Control(dx, static_cast<int>(ID_COLUMNS), m_btnColumns);
    DDX_Control(dx, IDC_SPROCS, m_btnSprocs);
    DDX_Control(dx, IDC_SOURCE_COUNT, m_staticSourceCount);
    DDX_Control(dx, IDC_TABLE_COUNT, m_staticTableCount);
    DDX_Control(dx, IDC_CLEAR, m_btnClear);
    DDX_Control(dx, IDC_RETURN_ALL_ROWS, m_btnReturnAll);
    DDX_Control(dx, IDC_QUERY, m_editQuery);
    DDX_Control(dx, IDC_RESULTS, m_listResults);
    DDX_Control(dx, IDC_MESSAGES, m_editMessages);
    DDX_Control(dx, IDC_TABLES, m_comboTables);
    DDX_Control(dx, IDC_RUN, m_btnRun);
    DDX_Control(dx, IDC_COLUMNS, m_staticColumns);
    DDX_Control(dx, IDC_ROWS, m_staticRows);
    DDX_Control(dx, IDC_DATASOURCES, m_comboDataSources);
    // UpdateData(FALSE) moves m_strQuery into the box, which is how a pending query reaches the
    // screen.
    DDX_Text(dx, IDC_QUERY, m_strQuery);
}

void COrrelinView::OnInitialUpdate()
{
    Guarded(kUnhandledError, [this] {
        COrrelinDoc* doc = GetDocument();
        {
            const KeepModifiedFlag keep(doc);
            CFormView::OnInitialUpdate();
        }
        if (!ControlsBound())
            return;  // the exchange has reported what is missing
        NameControlsByLabels(this, {{IDC_DATASOURCES, QStringLiteral("Available Data Sources:")},
                                    {IDC_TABLES, QStringLiteral("Tables In Database:")},
                                    {IDC_QUERY, QStringLiteral("Query Text")},
                                    {IDC_MESSAGES, QStringLiteral("Messages")},
                                    {IDC_ROWS, QStringLiteral("Number of Rows..............................")},
                                    {IDC_COLUMNS, QStringLiteral("Number of Columns.........................")},
                                    {IDC_RESULTS, QStringLiteral("QUERY RESULTS")},
                                    {IDC_TABLE_COUNT, QStringLiteral("Count:"), 0},
                                    {IDC_SOURCE_COUNT, QStringLiteral("Count:"), 1}});
        connect(m_comboDataSources, &CComboBox::selChange, this, &COrrelinView::OnSelchangeDataSource,
                Qt::UniqueConnection);
        // Choosing the current data source again connects again: the way back after a
        // connection was lost or refused.
        m_comboDataSources->SetNotifyOnReselect(true);
        connect(m_editQuery, &CRichEditCtrl::change, this, &COrrelinView::OnQueryTextChange,
                Qt::UniqueConnection);
        m_editQuery->installEventFilter(this);
        m_editQuery->SetSqlStyle();
        m_listResults->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_listResults, &QWidget::customContextMenuRequested, this, &COrrelinView::OnResultsContextMenu,
                Qt::UniqueConnection);

        if (CFrameWnd* frame = GetParentFrame()) {
            frame->RecalcLayout(TRUE);
            ResizeParentToFit(TRUE);
        }

        m_strDataSource = ReadLastDatabase();
        if (doc != nullptr)
            doc->m_pQueryView = this;

        m_editQuery->SetEventMask(m_editQuery->GetEventMask() | ENM_CHANGE);

        if (doc != nullptr && doc->m_bPendingLoad) {
            // A file opened before this view existed: its data source wins over the profile.
            m_strDataSource = doc->m_strPendingDataSource;
            m_strQuery = doc->m_strPendingQuery;
            doc->m_bPendingLoad = FALSE;
            const KeepModifiedFlag keep(doc);
            UpdateData(FALSE);
        }

        FillDataSourceList();
        // At start the window shows first; the connection to the remembered data source
        // follows from the event loop, the window answering. Once it shows (File New, File
        // Open), and at a start with no data source to name (the choice is asked for in a
        // dialog of its own), the connection is made here.
        const int update = ++m_nInitialUpdates;
        CFrameWnd* shown = GetParentFrame();
        if (shown != nullptr && !shown->isVisible() && !m_strDataSource.isEmpty()) {
            m_bConnectPending = true;
            EnableControls(FALSE);
            QTimer::singleShot(0, this, [this, update] {
                if (update != m_nInitialUpdates || !m_bConnectPending)
                    return;
                m_bConnectPending = false;
                Guarded(kUnhandledError, [this] { ConnectAndLoadTables(); });
            });
        } else {
            m_bConnectPending = false;
            ConnectAndLoadTables();
        }

        m_editMessages->SetBackgroundColor(FALSE, QColor(250, 250, 200));
        m_listResults->ModifyStyle(0, LVS_REPORT | LVS_SHOWSELALWAYS);
    });
}

bool COrrelinView::ControlsBound() const
{
    // A control member added to DoDataExchange belongs here too, or code that relies on this check
    // could use it while it is null.
    const QWidget* controls[] = {m_btnTables, m_btnColumns, m_btnSprocs, m_staticSourceCount,
                                 m_staticTableCount, m_btnClear, m_btnReturnAll, m_editQuery,
                                 m_listResults, m_editMessages, m_comboTables, m_btnRun,
                                 m_staticColumns, m_staticRows, m_comboDataSources};
    for (const QWidget* control : controls) {
        if (control == nullptr)
            return false;
    }
    return true;
}

// Empty on purpose of the override: a document's update notice leaves the form's contents alone.
void COrrelinView::OnUpdate(CView* /*sender*/, long /*hint*/)
{
}

void COrrelinView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    CFormView::OnActivateView(activate, activateView, deactiveView);
}

void COrrelinView::OnShowWindow(BOOL show, UINT status)
{
    CFormView::OnShowWindow(show, status);
    // Set on hiding too: the table view clears it when it shows, and a swap hides first.
    m_bQueryViewShown = TRUE;
}

void COrrelinView::keyPressEvent(QKeyEvent* event)
{
    // A character for the form itself. One that a focused control passed on to its parent
    // is the control's, not the form's. Tab, Return and Escape belong to the dialog
    // navigation and never arrive as characters.
    static const QString navigation = QStringLiteral("\t\r\n\x1b");
    const QWidget* focus = QApplication::focusWidget();
    const bool fromControl = focus != nullptr && focus != this && isAncestorOf(focus);
    // The isEmpty test must come before at(0), because keys such as the arrows carry no text and
    // have no first character.
    if (event != nullptr && !event->text().isEmpty() && !navigation.contains(event->text().at(0)) && !fromControl)
        AfxMessageBox(QStringLiteral("onchar"), MB_OK);
    CFormView::keyPressEvent(event);
}

bool COrrelinView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editQuery && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad bit is masked out, so Ctrl with the keypad's Enter matches as well, while
        // Ctrl+Shift+Enter does not. Returning true eats the key, and no line break enters the
        // query.
        if (isReturn && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)
            return true;
    }
    return CFormView::eventFilter(watched, event);
}

void COrrelinView::OnSelchangeDataSource()
{
    Guarded(kUnhandledError, [this] {
        m_strDataSource = m_comboDataSources->GetWindowText();
        ConnectAndLoadTables();
    });
}

void COrrelinView::ConnectAndLoadTables()
{
    m_bConnectPending = false;  // a choice made before the start's connection came replaces it
    if (Connect(m_strDataSource)) {
        if (COrrelinDoc* doc = GetDocument())
            doc->OpenCatalog();
        FillTableList();
    } else {
        ClearCombo(m_comboTables);
        // The count says how many tables are listed: none now.
        if (m_staticTableCount != nullptr)
            m_staticTableCount->setText(QStringLiteral("0"));
    }
    EnableControls(m_bConnected);
}

void COrrelinView::EnableControls(BOOL enable)
{
    Guarded(kUnhandledError, [this, enable] {
        if (!ControlsBound())
            return;
        // Blanks count as text.
        const bool hasText = GetDlgItemText(IDC_QUERY).length() > 0;
        // These need only a connection, while Run and Clear need text too: connected with an empty
        // box, the first four are enabled and the last two are not.
        m_btnTables->setEnabled(enable != FALSE);
        m_btnColumns->setEnabled(enable != FALSE);
        m_btnSprocs->setEnabled(enable != FALSE);
        m_btnReturnAll->setEnabled(enable != FALSE);
        m_btnRun->setEnabled(enable != FALSE && hasText);
        m_btnClear->setEnabled(enable != FALSE && hasText);
    });
}

void COrrelinView::FillTableList()
{
    const WaitScope wait;
    Guarded(kUnhandledError, [this] {
        COrrelinDoc* doc = GetDocument();
        CTableListSet* tables = doc != nullptr ? doc->m_pTableListSet : nullptr;
        if (tables == nullptr || !ControlsBound())
            return;  // the list keeps what it showed
        tables->Move(1, SQL_FETCH_FIRST);
        ClearCombo(m_comboTables);
        int count = 0;
        // Each name is added before the next fetch replaces it. With three tables the loop adds
        // three names, the third SQL_FETCH_NEXT reaches the end and the count is 3; with no tables
        // it stays 0.
        while (!tables->IsEOF()) {
            m_comboTables->AddString(tables->m_strTableName);
            tables->Move(1, SQL_FETCH_NEXT);
            ++count;
        }
        m_comboTables->SetCurSel(0);
        m_staticTableCount->setText(QString::number(count));
    });
}

void COrrelinView::OnQueryTextChange()
{
    Guarded(kUnhandledError, [this] {
        if (!ControlsBound())
            return;
        const bool hasText = m_editQuery->GetWindowTextLength() > 0;
        m_btnRun->setEnabled(m_bConnected != FALSE && hasText);
        m_btnClear->setEnabled(m_bConnected != FALSE && hasText);
        // Runs for text set by the program as well as for typing, which is why OnInitialUpdate
        // wraps its exchanges in KeepModifiedFlag.
        if (COrrelinDoc* doc = GetDocument())
            doc->SetModifiedFlag(TRUE);
    });
}
