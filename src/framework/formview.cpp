/*
 * Builds a view's window from a dialog template and fits its controls to the size the view has.
 * Create loads the template, builds the controls on a form widget inside a scrolling area and
 * connects the buttons to OnChildButton. BindGrowth matches the growth rules to the controls and
 * notes their template places; PlaceGrowers works out their sizes from these whenever the form is
 * resized. The other methods exchange data with the controls, place the focus and fit the frame to
 * the form.
 */
#include "framework/formview.h"

#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/exceptions.h"
#include "framework/framewnd.h"

#include <QAbstractButton>
#include <QLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>

#include <utility>

CFormView::CFormView(UINT templateId) : m_nTemplateId(templateId) {}

CFormView::~CFormView() = default;

BOOL CFormView::Create(const QString& windowName, UINT style, const QRect& rect, QWidget* parent,
                       UINT id, CCreateContext* context)
{
    // Loaded before the base class creates the window, so a template that fails to load returns
    // FALSE with nothing built.
    CDialogTemplate form;
    try {
        form = CDialogTemplate::Load(m_nTemplateId);
    } catch (const CException&) {
        return FALSE;
    }
    if (!CView::Create(windowName, style, rect, parent, id, context))
        return FALSE;
    m_formSize = form.SizeInPixels();
    setFont(form.Font());
    // The form keeps its template size inside a scrolling area as large as the view: scroll
    // bars show only when the view is smaller than the form.
    m_pScrollArea = new QScrollArea(this);
    m_pScrollArea->setFrameShape(QFrame::NoFrame);
    m_pScrollArea->setFocusPolicy(Qt::NoFocus);  // the tab order is the template's
    // Set by hand, because resizeEvent passes over the area while m_pScrollArea is null and a size
    // the view already has would be missed.
    m_pScrollArea->setGeometry(0, 0, width(), height());
    m_pForm = new QWidget;
    m_pForm->resize(m_formSize);
    const QList<QWidget*> controls = form.Build(m_pForm);
    // Controls and template entries are paired by position. The template's own text is kept, so
    // that a rule still finds a control whose text has changed since.
    for (qsizetype i = 0; i < controls.size() && i < form.controls.size(); ++i)
        m_templateControls.append({controls.at(i), form.controls.at(i).id, form.controls.at(i).text});
    m_pForm->installEventFilter(this);
    m_pScrollArea->setWidget(m_pForm);
    BindGrowth();
    m_pScrollArea->show();
    for (QWidget* control : controls) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        const int controlId = GetDlgCtrlId(control);
        if (button != nullptr && controlId != -1)
            connect(button, &QAbstractButton::clicked, this, [this, controlId] { OnChildButton(controlId); });
    }
    return TRUE;
}

void CFormView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    if (m_pScrollArea != nullptr)
        m_pScrollArea->setGeometry(rect());
}

void CFormView::SetFormGrowth(const QList<FormGrowth>& rules)
{
    m_growthRules = rules;
    // Before Create this returns at once, as there is no form yet; Create calls it again with the
    // stored rules.
    BindGrowth();
}

void CFormView::BindGrowth()
{
    if (m_pForm == nullptr)
        return;
    // Back to the template's places before the rules change.
    for (const Grower& g : std::as_const(m_growers))
        g.control->setGeometry(g.templateRect);
    // The geometry read below becomes the new templateRect. Had the grown controls not gone back
    // first, their extra size would be added a second time.
    m_growers.clear();
    for (const FormGrowth& rule : std::as_const(m_growthRules)) {
        for (const TemplateControl& c : std::as_const(m_templateControls)) {
            // A rule's text is compared only with controls that have no id. When two rules match
            // one control, both are entered and the later one decides its size; their directions
            // are not combined.
            const bool named = rule.id != -1 ? c.id == rule.id : (c.id == -1 && c.text == rule.text);
            if (named && rule.grow != Qt::Orientations())
                m_growers.append({c.control, c.control->geometry(), rule.grow});
        }
    }
    // With rules, the scrolling area stretches the form over the whole view, never below
    // the template's size; without, the form keeps that size.
    const bool grows = !m_growers.isEmpty();
    m_pForm->setMinimumSize(grows ? m_formSize : QSize());
    m_pScrollArea->setWidgetResizable(grows);
    if (!grows)
        m_pForm->resize(m_formSize);
    // The form may already have its final size, and then no Resize event would follow.
    PlaceGrowers();
}

void CFormView::PlaceGrowers()
{
    // A form of 500x300 over a template of 400x300 gives an extra of 100x0, and a control 80 wide
    // that grows sideways becomes 180. Each grower takes the whole extra, not a share, and starts
    // from templateRect, so repeated passes do not add up.
    const QSize extra = (m_pForm->size() - m_formSize).expandedTo(QSize(0, 0));
    for (const Grower& g : std::as_const(m_growers)) {
        QRect r = g.templateRect;
        if (g.grow & Qt::Horizontal)
            r.setWidth(r.width() + extra.width());
        if (g.grow & Qt::Vertical)
            r.setHeight(r.height() + extra.height());
        g.control->setGeometry(r);
    }
}

bool CFormView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pForm && event->type() == QEvent::Resize)
        PlaceGrowers();
    return CView::eventFilter(watched, event);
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
        // The focus chain is a ring that can lead through widgets outside the form: canTakeFocus
        // checks the ancestry, and the walk ends when it is back at the view.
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
    if (shrinkOnly) {
        wanted = wanted.boundedTo(current);
        // A side that stays shorter than the form gets a scroll bar: keep room for it
        // across the other side, so that this side need not scroll too.
        const int bar = m_pScrollArea != nullptr ? m_pScrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                                                 : 0;
        // With a form of 400x300, a pane of 350x500 and a bar of 15, wanted starts as 350x300; the
        // short width then raises the height to min(500, 315) = 315.
        if (wanted.width() < m_formSize.width())
            wanted.setHeight(qMin(current.height(), m_formSize.height() + bar));
        if (wanted.height() < m_formSize.height())
            wanted.setWidth(qMin(current.width(), m_formSize.width() + bar));
    }
    if (wanted == current)
        return;
    // Only the pane's difference is applied, which leaves room for the frame's bars: a pane going
    // from 500 to 315 high takes 185 off the frame.
    frame->resize(frame->size() + (wanted - current));
    if (frame->layout() != nullptr)
        frame->layout()->activate();
}
