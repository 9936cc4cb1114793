// History: a statement run before goes back into the query box.

#include "document/correlindoc.h"

#include "common/guarded.h"
#include "framework/cmdui.h"
#include "framework/controls/richeditctrl.h"
#include "history/historydialog.h"
#include "history/queryhistory.h"
#include "query/correlinview.h"

void COrrelinDoc::OnEditHistory()
{
    Guarded(kUnhandledErrorDoc, [this] {
        if (m_pQueryView == nullptr || m_pQueryView->m_editQuery == nullptr)
            return;
        CHistoryDialog dialog(CQueryHistory::ForUser());
        if (dialog.DoModal() != IDOK)
            return;
        // One step that Undo takes back, the text typed before it kept in the undo history.
        CRichEditCtrl* box = m_pQueryView->m_editQuery;
        box->ReplaceText(dialog.m_strChosenText);
        box->setFocus(Qt::OtherFocusReason);
    });
}

void COrrelinDoc::OnUpdateEditHistory(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        ui->Enable(m_pQueryView != nullptr && m_pQueryView->m_bQueryViewShown && m_pQueryView->m_editQuery != nullptr
                   && m_pQueryView->m_editQuery->isEnabled());
    });
}
