// The document's edit commands: Undo, Cut and Paste act on the query box, whichever
// control or view has the focus; so does Copy, except where the focus is on a selection
// of its own: rows of the result list, text of the Messages pane. The File and printing
// commands are there only while the query view shows.

#include "document/correlindoc.h"

#include "common/guarded.h"
#include "framework/afxres.h"
#include "framework/cmdui.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QItemSelectionModel>

namespace {

CRichEditCtrl* QueryBox(const COrrelinView* view)
{
    return view != nullptr ? view->m_editQuery : nullptr;
}

bool HasFocus(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return widget != nullptr && focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

// What Copy takes where the focus is: a selection of the focused control's own, else
// the query box's.
enum class CopySource { QueryBox, ResultRows, Messages };

CopySource CopySourceOf(const COrrelinView* view)
{
    if (view == nullptr || !view->m_bQueryViewShown)
        return CopySource::QueryBox;
    const CListCtrl* list = view->m_listResults;
    if (HasFocus(list) && list->selectionModel() != nullptr && list->selectionModel()->hasSelection())
        return CopySource::ResultRows;
    const CRichEditCtrl* messages = view->m_editMessages;
    if (HasFocus(messages) && messages->textCursor().hasSelection())
        return CopySource::Messages;
    return CopySource::QueryBox;
}

}  // namespace

void COrrelinDoc::OnEditCopy()
{
    Guarded(kUnhandledErrorDoc, [this] {
        switch (CopySourceOf(m_pQueryView)) {
        case CopySource::ResultRows:
            m_pQueryView->CopyResults(false);  // as the list's own menu copies them
            break;
        case CopySource::Messages:
            m_pQueryView->m_editMessages->Copy();
            break;
        case CopySource::QueryBox:
            if (CRichEditCtrl* box = QueryBox(m_pQueryView))
                box->Copy();
            break;
        }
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
        if (ui->m_nID == ID_EDIT_COPY && CopySourceOf(m_pQueryView) != CopySource::QueryBox) {
            ui->Enable(TRUE);
            return;
        }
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
