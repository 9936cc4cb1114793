#pragma once

#include "framework/view.h"

class COrrelinDoc;
class CListCtrl;

// The table properties view: a report list of the tables, the columns of one table,
// the stored procedures or the index statistics of one table, as the document's catalog
// mode says. Created hidden beside the query view; refilled every time it is shown.
class CTableView : public CView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTableView)
public:
    CTableView();
    ~CTableView() override;

    COrrelinDoc* GetDocument() const;
    CListCtrl& GetListCtrl() const { return *m_pList; }

    void OnInitialUpdate() override;
    // Document updates never refill the list.
    void OnUpdate(CView* sender, long hint) override;

    // Empties the list and fills it for the document's catalog mode; nothing while the
    // query view is showing.
    void FillCatalogList();

protected:
    void OnShowWindow(BOOL show, UINT status) override;
    // NM_DBLCLK: in the tables list, the columns of the table at the selection mark.
    void OnDblClick();
    // HDN_ITEMDBLCLICK and LVN_COLUMNCLICK: the lists are never sorted or resized by them.
    void OnHeaderItemDblClick(int section);
    void OnColumnClick(int section);

private:
    void FillTables(COrrelinDoc* doc);
    void FillColumns(COrrelinDoc* doc);
    void FillProcedures(COrrelinDoc* doc);
    void FillStatistics(COrrelinDoc* doc);
    void ClearList();
    // "Unable to Perform Operation": the list has no set to show.
    void ReportMissingSet();

    CListCtrl* m_pList = nullptr;
};
