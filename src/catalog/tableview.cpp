#include "catalog/tableview.h"

#include "app/guarded.h"
#include "document/correlindoc.h"
#include "framework/controls/listctrl.h"
#include "query/correlinview.h"

#include <QVBoxLayout>

CTableView::CTableView()
{
    m_pList = new CListCtrl(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pList);
}

CTableView::~CTableView()
{
    if (COrrelinDoc* doc = GetDocument(); doc != nullptr && doc->m_pTableView == this)
        doc->m_pTableView = nullptr;
}

COrrelinDoc* CTableView::GetDocument() const
{
    return dynamic_cast<COrrelinDoc*>(CView::GetDocument());
}

void CTableView::OnInitialUpdate()
{
    Guarded(kUnhandledError, [this] {
        m_pList->ModifyStyle(0, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
        if (COrrelinDoc* doc = GetDocument())
            doc->m_pTableView = this;
        m_pList->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
        CView::OnInitialUpdate();
    });
}

void CTableView::OnShowWindow(BOOL show, UINT status)
{
    CView::OnShowWindow(show, status);
    if (!show)
        return;
    Guarded(kUnhandledError, [this] {
        COrrelinDoc* doc = GetDocument();
        if (doc != nullptr && doc->m_pQueryView != nullptr)
            doc->m_pQueryView->m_bQueryViewShown = FALSE;
    });
}
