// The document's edit commands: Undo, Cut, Copy and Paste act on the query box, whichever
// control or view has the focus; the File and printing commands are there only while the
// query view shows.

#include "document/correlindoc.h"

#include "common/guarded.h"
#include "framework/cmdui.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"

namespace {

CRichEditCtrl* QueryBox(const COrrelinView* view)
{
    return view != nullptr ? view->m_editQuery : nullptr;
}

}  // namespace

void COrrelinDoc::OnEditCopy()
{
    Guarded(kUnhandledErrorDoc, [this] {
        if (CRichEditCtrl* box = QueryBox(m_pQueryView))
            box->Copy();
    });
}

void COrrelinDoc::OnEditCut()
{
    Guarded(kUnhandledErrorDoc, [this] {
        if (CRichEditCtrl* box = QueryBox(m_pQueryView))
            box->Cut();
    });
}

void COrrelinDoc::OnEditUndo()
{
    Guarded(kUnhandledErrorDoc, [this] {
        if (CRichEditCtrl* box = QueryBox(m_pQueryView))
            box->Undo();
    });
}

void COrrelinDoc::OnEditPaste()
{
    Guarded(kUnhandledErrorDoc, [this] {
        // Rich text arrives without its formatting.
        if (CRichEditCtrl* box = QueryBox(m_pQueryView))
            box->Paste();
    });
}

void COrrelinDoc::OnUpdateEditCopy(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        // Before the query view exists nothing is decided here.
        const CRichEditCtrl* box = QueryBox(m_pQueryView);
        if (box == nullptr)
            return;
        long start = 0;
        long end = 0;
        box->GetSel(start, end);
        ui->Enable(end - start > 0);
    });
}

void COrrelinDoc::OnUpdateEditUndo(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        const CRichEditCtrl* box = QueryBox(m_pQueryView);
        ui->Enable(box != nullptr && box->CanUndo());
    });
}

void COrrelinDoc::OnUpdateEditPaste(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        const CRichEditCtrl* box = QueryBox(m_pQueryView);
        ui->Enable(box != nullptr && box->CanPaste() && m_pQueryView->m_bQueryViewShown);
    });
}

void COrrelinDoc::OnUpdateFileCommands(CCmdUI* ui)
{
    Guarded(kUnhandledErrorDoc, [this, ui] {
        ui->Enable(m_pQueryView != nullptr && m_pQueryView->m_bQueryViewShown);
    });
}
