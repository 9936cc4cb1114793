#pragma once

#include "framework/view.h"

class COrrelinDoc;
class CListCtrl;

// The table properties view: lists the tables, columns, procedures or statistics the
// document holds. Created hidden beside the query view.
class CTableView : public CView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTableView)
public:
    CTableView();
    ~CTableView() override;

    COrrelinDoc* GetDocument() const;
    void OnInitialUpdate() override;

protected:
    void OnShowWindow(BOOL show, UINT status) override;

private:
    CListCtrl* m_pList = nullptr;
};
