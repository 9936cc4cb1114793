#include "framework/formview.h"

#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/exceptions.h"
#include "framework/framewnd.h"

#include <QAbstractButton>
#include <QLayout>

CFormView::CFormView(UINT templateId) : m_nTemplateId(templateId) {}

CFormView::~CFormView() = default;

BOOL CFormView::Create(const QString& windowName, UINT style, const QRect& rect, QWidget* parent,
                       UINT id, CCreateContext* context)
{
    CDialogTemplate form;
    try {
        form = CDialogTemplate::Load(m_nTemplateId);
    } catch (const CException&) {
        return FALSE;
    }
    if (!CView::Create(windowName, style, rect, parent, id, context))
        return FALSE;
    m_formSize = form.SizeInPixels();
    const QList<QWidget*> controls = form.Build(this);
    for (QWidget* control : controls) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        const int controlId = GetDlgCtrlId(control);
        if (button != nullptr && controlId != -1)
            connect(button, &QAbstractButton::clicked, this, [this, controlId] { OnChildButton(controlId); });
    }
    return TRUE;
}

void CFormView::OnChildButton(int id)
{
    try {
        OnCmdMsg(static_cast<UINT>(id), nullptr);
    } catch (const CException& e) {
        // Handlers guard themselves; this only keeps a stray exception out of the event loop.
        e.ReportError();
    }
}

void CFormView::OnInitialUpdate()
{
    UpdateData(FALSE);
}

void CFormView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    if (!activate || !isVisible()) {
        CView::OnActivateView(activate, activateView, deactiveView);
        return;
    }
    auto canTakeFocus = [this](const QWidget* w) {
        return w != nullptr && w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled()
               && (w->focusPolicy() & Qt::TabFocus) != 0;
    };
    // Qt keeps the child that had the focus last, even across hiding the form.
    QWidget* control = focusWidget();
    if (!canTakeFocus(control)) {
        control = nullptr;
        for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
            if (canTakeFocus(w)) {
                control = w;
                break;
            }
        }
    }
    if (control != nullptr)
        control->setFocus(Qt::OtherFocusReason);
    else
        CView::OnActivateView(activate, activateView, deactiveView);
}

BOOL CFormView::UpdateData(BOOL saveAndValidate)
{
    return RunDataExchange(this, saveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

void CFormView::DoDataExchange(CDataExchange*) {}

QWidget* CFormView::GetDlgItem(int id) const
{
    return FindDlgItem(this, id);
}

QString CFormView::GetDlgItemText(int id) const
{
    return GetControlText(GetDlgItem(id));
}

void CFormView::SetDlgItemText(int id, const QString& text)
{
    SetControlText(GetDlgItem(id), text);
}

void CFormView::ResizeParentToFit(BOOL shrinkOnly)
{
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr || m_formSize.isEmpty())
        return;
    if (frame->layout() != nullptr)
        frame->layout()->activate();
    QWidget* pane = frame->PaneArea() != nullptr ? frame->PaneArea() : static_cast<QWidget*>(this);
    const QSize current = pane->size();
    QSize wanted = m_formSize;
    if (shrinkOnly)
        wanted = wanted.boundedTo(current);
    if (wanted == current)
        return;
    frame->resize(frame->size() + (wanted - current));
    if (frame->layout() != nullptr)
        frame->layout()->activate();
}
