/*
 * Ties a widget to a frame and a document. Create puts it under its parent, joins the context's
 * document and has the frame redo its layout; the destructor undoes both ties. In between,
 * commands go to the view before the document, and Qt's show and hide events arrive as
 * OnShowWindow. The frame is not stored but looked up through the parents at each use.
 */
#include "framework/view.h"

#include "framework/afxres.h"
#include "framework/cmdui.h"
#include "framework/document.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"

#include <QHideEvent>
#include <QShowEvent>

CView::CView()
{
    // Next and previous pane act only inside a splitter window; views here have none.
    MapUpdate(ID_NEXT_PANE, [](CCmdUI* ui) { ui->Enable(FALSE); });
    MapUpdate(ID_PREV_PANE, [](CCmdUI* ui) { ui->Enable(FALSE); });
}

CView::~CView()
{
    // If the frame's own ~QWidget is deleting this child, the cast no longer sees a CFrameWnd and
    // this step is skipped.
    if (CFrameWnd* frame = GetParentFrame(); frame != nullptr && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* frame = qobject_cast<CFrameWnd*>(w))
            return frame;
    }
    return nullptr;
}

BOOL CView::Create(const QString& windowName, UINT style, const QRect& rect, QWidget* parent, UINT id,
                   CCreateContext* context)
{
    if (m_bCreated)
        return FALSE;
    CFrameWnd* frame = qobject_cast<CFrameWnd*>(parent);
    // The view's direct parent is then the pane area, so the frame is reached only by walking up.
    if (frame != nullptr && frame->PaneArea() != nullptr)
        parent = frame->PaneArea();
    setParent(parent);
    setWindowTitle(windowName);
    SetDlgCtrlID(id);
    // An empty rect, such as 0 x 0, leaves the geometry as it was.
    if (!rect.isEmpty())
        setGeometry(rect);
    // A child without WS_VISIBLE stays hidden when its frame is shown.
    setVisible((style & WS_VISIBLE) != 0);
    if (context != nullptr && context->m_pCurrentDoc != nullptr)
        context->m_pCurrentDoc->AddView(this);
    m_bCreated = true;
    if (CFrameWnd* owner = GetParentFrame())
        owner->RecalcLayout(TRUE);
    return TRUE;
}

void CView::SetDlgCtrlID(UINT id)
{
    m_nID = id;
    setProperty("dlgCtrlId", int(id));
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0);
}

void CView::OnUpdate(CView*, long)
{
    update();
}

void CView::OnActivateView(BOOL activate, CView*, CView*)
{
    // Qt would remember focus requested by a hidden view and hand it over once shown.
    if (activate && isVisible())
        setFocus(Qt::OtherFocusReason);
}

BOOL CView::OnCmdMsg(UINT id, CCmdUI* ui)
{
    if (DispatchOwn(id, ui))
        return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, ui) ? TRUE : FALSE;
}

int CView::MessageBox(const QString& text, const QString& caption, UINT type)
{
    QWidget* owner = (m_bCreated || parentWidget() != nullptr) ? this : nullptr;
    return WndMessageBox(owner, text, caption, type);
}

void CView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    OnShowWindow(TRUE, event->spontaneous() ? SW_PARENTOPENING : 0);
}

void CView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    OnShowWindow(FALSE, event->spontaneous() ? SW_PARENTCLOSING : 0);
}

void CView::OnShowWindow(BOOL, UINT) {}
