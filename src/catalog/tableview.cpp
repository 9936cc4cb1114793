/*
 * Shows the document's catalog sets in a report list: tables, columns, procedures or statistics.
 * FillCatalogList does the work: it empties the list, then lets the document's catalog mode choose
 * the filler, which adds the header columns and walks the matching set. The sets belong to the
 * document and are null after a failed load, so the fillers test them first. A double-click in the
 * table list changes the mode to columns, loads them and fills again. Nothing is filled while the
 * query view is marked as shown.
 */
#include "catalog/tableview.h"

#include "common/guarded.h"
#include "catalog/columninfoset.h"
#include "catalog/procedureset.h"
#include "catalog/statisticsset.h"
#include "catalog/tablelistset.h"
#include "document/correlindoc.h"
#include "framework/controls/listctrl.h"
#include "framework/messageservice.h"
#include "query/correlinview.h"
#include "query/waitscope.h"

#include <QByteArray>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

struct CatalogColumn {
    const char* heading;
    int width;
};

// Tables and procedures share their header columns.
constexpr std::initializer_list<CatalogColumn> kTableColumns = {
    {"Name", 100}, {"Type", 100}, {"Qualifier", 100}, {"Owner", 100}, {"Remarks", 100}};
constexpr std::initializer_list<CatalogColumn> kStatisticsColumns = {
    {"TableName", 100}, {"Type", 100}, {"Qualifier", 100}, {"Owner", 100}, {"Filter Condition", 100}};
constexpr std::initializer_list<CatalogColumn> kColumnNameAndType = {{"Name", 100}, {"Type", 100}};
constexpr std::initializer_list<CatalogColumn> kLengthColumn = {{"Length", 80}};
constexpr std::initializer_list<CatalogColumn> kPrecisionColumns = {{"Precision", 80}, {"Scale", 50}, {"Radix", 50}};
constexpr std::initializer_list<CatalogColumn> kNullableColumn = {{"Nullable", 50}};

const char kNotApplicable[] = "<na>";

// SQL_NULLABLE_UNKNOWN and unexpected driver values both end up as "Unknown".
QString Nullable(int value)
{
    switch (value) {
    case SQL_NO_NULLS:
        return QStringLiteral("No");
    case SQL_NULLABLE:
        return QStringLiteral("Yes");
    default:
        return QStringLiteral("Unknown");
    }
}

void InsertColumns(CListCtrl& list, std::initializer_list<CatalogColumn> columns)
{
    // The header count is read anew for each column, so columns go in after those already present
    // and FillColumns can build its header from several calls.
    for (const CatalogColumn& column : columns)
        list.InsertColumn(list.GetHeaderItemCount(), QString::fromLatin1(column.heading), LVCFMT_LEFT, column.width);
}

// The list control with NM_DBLCLK: every double-click in the list, on a row or not,
// after the list's own handling of it (the first click has set the selection mark).
class CatalogListCtrl final : public CListCtrl {
public:
    CatalogListCtrl(QWidget* parent, std::function<void()> onDblClick)
        : CListCtrl(parent), m_onDblClick(std::move(onDblClick))
    {
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        CListCtrl::mouseDoubleClickEvent(event);
        // Called without a test, so the constructor must be given a callable: an empty
        // std::function would throw here.
        m_onDblClick();
    }

private:
    std::function<void()> m_onDblClick;
};

// Rows are announced to the list once the fill ends, on every way out.
class AppendScope final {
public:
    explicit AppendScope(CListCtrl& list) : m_list(list) { m_list.BeginAppend(); }
    ~AppendScope() { m_list.EndAppend(); }
    AppendScope(const AppendScope&) = delete;
    AppendScope& operator=(const AppendScope&) = delete;

private:
    CListCtrl& m_list;
};

}  // namespace

CTableView::CTableView()
{
    // The view is the list's Qt parent and so deletes it; m_pList does not own it.
    m_pList = new CatalogListCtrl(this, [this] { OnDblClick(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pList);
    setFocusProxy(m_pList);
    m_pList->setAccessibleName(QStringLiteral("Table Properties"));

    QHeaderView* header = m_pList->GetHeaderCtrl();
    // A double-click on a divider would size the column to its contents.
    disconnect(header, &QHeaderView::sectionHandleDoubleClicked, m_pList, nullptr);
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, &CTableView::OnHeaderItemDblClick);
    connect(header, &QHeaderView::sectionClicked, this, &CTableView::OnColumnClick);
}

CTableView::~CTableView()
{
    // Cleared only while it still points here, so that destroying this view does not cut off
    // another one that has registered since.
    if (COrrelinDoc* doc = GetDocument(); doc != nullptr && doc->m_pTableView == this)
        doc->m_pTableView = nullptr;
}

COrrelinDoc* CTableView::GetDocument() const
{
    // Null when there is no document or it is of another class; the callers test for that.
    return dynamic_cast<COrrelinDoc*>(CView::GetDocument());
}

void CTableView::OnInitialUpdate()
{
    Guarded(kUnhandledError, [this] {
        m_pList->ModifyStyle(0, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
        if (COrrelinDoc* doc = GetDocument())
            doc->m_pTableView = this;
        m_pList->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
        FillCatalogList();
        CView::OnInitialUpdate();
    });
}

// A document update leaves the rows as they are; refilling goes through FillCatalogList.
void CTableView::OnUpdate(CView*, long) {}

void CTableView::OnShowWindow(BOOL show, UINT status)
{
    CView::OnShowWindow(show, status);
    // Only its own showing counts: the frame coming back from an icon refills nothing.
    if (!show || status != 0)
        return;
    Guarded(kUnhandledError, [this] {
        COrrelinDoc* doc = GetDocument();
        // Must come before the fill, because FillCatalogList returns at once while this flag is
        // set.
        if (doc != nullptr && doc->m_pQueryView != nullptr)
            doc->m_pQueryView->m_bQueryViewShown = FALSE;
        const WaitScope wait;
        FillCatalogList();
    });
}

void CTableView::FillCatalogList()
{
    Guarded(kUnhandledError, [this] {
        COrrelinDoc* doc = GetDocument();
        // Filled only while showing: the query view holds the connection and the table.
        if (doc == nullptr || doc->m_pQueryView == nullptr || doc->m_pQueryView->m_bQueryViewShown)
            return;
        // Done before the mode is looked at, so a mode without a filler leaves a list with neither
        // rows nor columns.
        ClearList();
        switch (doc->m_nCatalogMode) {
        case CATALOG_TABLES:
            FillTables(doc);
            break;
        case CATALOG_COLUMNS:
            FillColumns(doc);
            break;
        case CATALOG_PROCEDURES:
            FillProcedures(doc);
            break;
        case CATALOG_STATISTICS:
            FillStatistics(doc);
            break;
        default:
            break;
        }
    });
}

void CTableView::ClearList()
{
    m_pList->DeleteAllItems();
    // Removing column 0 moves the others down, so index 0 is deleted until the call reports that
    // none is left.
    while (m_pList->DeleteColumn(0)) {
    }
}

void CTableView::ReportMissingSet()
{
    // No caption: an empty one, not the program's name.
    MessageBox(QStringLiteral("Unable to Perform Operation"), QStringLiteral(""), MB_ICONINFORMATION);
}

void CTableView::FillTables(COrrelinDoc* doc)
{
    InsertColumns(*m_pList, kTableColumns);
    CTableListSet* set = doc->m_pTableListSet;
    // LoadTableList does not set m_bLastLoadReported, so a missing set is reported here without
    // asking LastLoadReported as the other fillers do.
    if (set == nullptr) {
        ReportMissingSet();
        return;
    }
    const AppendScope append(*m_pList);
    // The document keeps the set between fills and the last walk left it at its end, so each fill
    // goes back to the first row.
    set->Move(1, SQL_FETCH_FIRST);
    for (int row = 0; !set->IsEOF(); ++row) {
        // The cells are addressed by the index InsertItem returns, not by the one asked for.
        const int item = m_pList->InsertItem(row, set->m_strTableName);
        m_pList->SetItemText(item, 1, set->m_strTableType);
        m_pList->SetItemText(item, 2, set->m_strTableQualifier);
        m_pList->SetItemText(item, 3, set->m_strTableOwner);
        m_pList->SetItemText(item, 4, set->m_strRemarks);
        set->Move(1, SQL_FETCH_NEXT);
    }
}

void CTableView::FillColumns(COrrelinDoc* doc)
{
    // The optional header groups go in under the same flags and in the same order as the cells in
    // the loop below; a change to one needs the same change to the other. With length and nullable
    // on and precision off, the header is Name, Type, Length, Nullable, and the cells after the
    // name are 1, 2 and 3.
    InsertColumns(*m_pList, kColumnNameAndType);
    if (doc->m_bShowLength)
        InsertColumns(*m_pList, kLengthColumn);
    if (doc->m_bShowPrecision)
        InsertColumns(*m_pList, kPrecisionColumns);
    if (doc->m_bShowNullable)
        InsertColumns(*m_pList, kNullableColumn);
    CColumnInfoSet* set = doc->m_pColumnInfoSet;
    if (set == nullptr) {
        // LoadColumnInfo leaves no set both when an exception was already reported and when the
        // open merely returned FALSE; only the second case gets a message here.
        if (!doc->LastLoadReported())
            ReportMissingSet();
        return;
    }
    const AppendScope append(*m_pList);
    set->Move(1, SQL_FETCH_FIRST);
    for (int row = 0; !set->IsEOF(); ++row) {
        const int item = m_pList->InsertItem(row, set->m_strColumnName);
        // The cells of the header columns present, in header order.
        int cell = 1;
        m_pList->SetItemText(item, cell++, set->m_strTypeName);
        if (doc->m_bShowLength)
            m_pList->SetItemText(item, cell++, QString::number(set->m_nLength));
        if (doc->m_bShowPrecision) {
            m_pList->SetItemText(item, cell++, QString::number(set->m_nPrecision));
            // Scale and radix are null for types they do not apply to, such as character types.
            // The null state is looked up by the address of the bound member, so the member itself
            // has to be passed, not a copy.
            m_pList->SetItemText(item, cell++, set->IsFieldNull(&set->m_nScale)
                                                   ? QString::fromLatin1(kNotApplicable)
                                                   : QString::number(set->m_nScale));
            m_pList->SetItemText(item, cell++, set->IsFieldNull(&set->m_nRadix)
                                                   ? QString::fromLatin1(kNotApplicable)
                                                   : QString::number(set->m_nRadix));
        }
        if (doc->m_bShowNullable)
            m_pList->SetItemText(item, cell++, Nullable(set->m_nNullable));
        set->Move(1, SQL_FETCH_NEXT);
    }
}

void CTableView::FillProcedures(COrrelinDoc* doc)
{
    CProcedureSet* set = doc->m_pProcedureSet;
    if (set == nullptr) {
        InsertColumns(*m_pList, kTableColumns);
        if (!doc->LastLoadReported())
            ReportMissingSet();
        return;
    }
    // Rewound before the end test: a set already walked by an earlier fill stands at its end and
    // would look as if it had no procedures.
    set->Move(1, SQL_FETCH_FIRST);
    if (set->IsEOF()) {
        MessageBox(QStringLiteral("No Stored Procedures For This Database"), QStringLiteral("No Records"),
                   MB_ICONINFORMATION);
        // Leaves before the header is built, so a database without procedures shows a list with no
        // columns, while a missing set still gets them.
        return;
    }
    InsertColumns(*m_pList, kTableColumns);
    const AppendScope append(*m_pList);
    for (int row = 0; !set->IsEOF(); ++row) {
        const int item = m_pList->InsertItem(row, set->m_strProcedureName);
        // The procedure type is shown as the driver's number, not as a name.
        m_pList->SetItemText(item, 1, QString::number(set->m_nProcedureType));
        m_pList->SetItemText(item, 2, set->m_strProcedureQualifier);
        m_pList->SetItemText(item, 3, set->m_strProcedureOwner);
        m_pList->SetItemText(item, 4, set->m_strRemarks);
        set->Move(1, SQL_FETCH_NEXT);
    }
}

void CTableView::FillStatistics(COrrelinDoc* doc)
{
    // Unlike the other fillers, this one loads its set on every fill, for the table named in the
    // query view's m_strTable. When there is nothing to show, LoadStatistics has also closed the
    // other catalog sets and the connection, so they stay gone until OpenCatalog runs again.
    if (!doc->LoadStatistics() || doc->m_pStatisticsSet == nullptr) {
        // A failure the load has reported is not reported again.
        if (!doc->LastLoadReported())
            AfxMessageBox(QStringLiteral("Failed To Get Statistics"), MB_OK);
        return;
    }
    InsertColumns(*m_pList, kStatisticsColumns);
    // Fetched only now because the load deletes the old set and makes a new one; a pointer taken
    // earlier would dangle.
    CStatisticsSet* set = doc->m_pStatisticsSet;
    const AppendScope append(*m_pList);
    set->Move(1, SQL_FETCH_FIRST);
    for (int row = 0; !set->IsEOF(); ++row) {
        const int item = m_pList->InsertItem(row, set->m_strTableName);
        m_pList->SetItemText(item, 1, QString::number(set->m_nType));
        m_pList->SetItemText(item, 2, set->m_strTableQualifier);
        m_pList->SetItemText(item, 3, set->m_strTableOwner);
        m_pList->SetItemText(item, 4, set->m_strFilterCondition);
        set->Move(1, SQL_FETCH_NEXT);
    }
}

void CTableView::OnDblClick()
{
    Guarded(kUnhandledError, [this] {
        COrrelinDoc* doc = GetDocument();
        // In the other modes the rows are not tables, so a double-click there does nothing.
        if (doc == nullptr || doc->m_nCatalogMode != CATALOG_TABLES)
            return;
        // The mode has to change before FillCatalogList, which chooses its filler by it. The table
        // name is read before that call too, since the fill deletes the rows.
        doc->m_nCatalogMode = CATALOG_COLUMNS;
        // No row at the mark (none ever selected) gives the empty name.
        const QString table = m_pList->GetItemText(m_pList->GetSelectionMark(), 0);
        if (doc->m_pQueryView != nullptr)
            doc->m_pQueryView->m_strTable = table;
        // Held in a local so that the pointer passed to LoadColumnInfo stays valid for the whole
        // call.
        const QByteArray name = table.toUtf8();
        // Returns nothing; a failed load shows as a null m_pColumnInfoSet, which FillColumns deals
        // with.
        doc->LoadColumnInfo(name.constData());
        const WaitScope wait;
        FillCatalogList();
    });
}

// Takes the place of the list's own handler, disconnected in the constructor, so the divider's
// column keeps its width.
void CTableView::OnHeaderItemDblClick(int) {}

// A click on a header does not sort; rows stay in the order the driver returned them.
void CTableView::OnColumnClick(int) {}
