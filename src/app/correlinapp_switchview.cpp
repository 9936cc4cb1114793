// Swapping the two views of the document in the frame's one pane.

#include "app/correlinapp.h"

#include "common/guarded.h"
#include "framework/afxres.h"
#include "framework/framewnd.h"
#include "framework/view.h"

CView* COrrelinApp::SwitchView(CView* newView)
{
    auto* frame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    CView* activeView = frame != nullptr ? frame->GetActiveView() : nullptr;
    // Without a second view (an automation start) or a showing one there is nothing
    // to swap; the caller keeps what it had.
    if (newView == nullptr || activeView == nullptr || activeView == newView)
        return newView;
    Guarded(kUnhandledError, [&] {
        // The new view takes AFX_IDW_PANE_FIRST, which the frame lays over its client area.
        const UINT activeId = activeView->GetDlgCtrlID();
        activeView->SetDlgCtrlID(newView->GetDlgCtrlID());
        newView->SetDlgCtrlID(activeId);
        // Hide first, then show: the views' show handlers keep m_bQueryViewShown right,
        // and showing the table view fills its list.
        activeView->hide();
        newView->show();
        frame->SetActiveView(newView, TRUE);
        frame->RecalcLayout(TRUE);
        newView->update();
    });
    return activeView;
}
