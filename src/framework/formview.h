#pragma once

#include "framework/view.h"

#include <QList>
#include <QRect>

class CDataExchange;
class QScrollArea;

// How a control of a form follows a view larger than the template: the directions in
// which it takes the extra size. A control is named by its id, or, having none, by its
// template text. Controls without a rule keep their template place and size.
struct FormGrowth {
    int id = -1;
    QString text;
    Qt::Orientations grow;
};

// A view whose window is built from a dialog template. Child buttons route their clicks
// as commands with the button's id through the view (then the document). The form keeps
// at least its template size and scrolls when the view is smaller, so that every control
// can be reached; given growth rules, it fills a larger view and the controls named in
// the rules grow with it (at the template's size every control is where the template
// puts it).
class CFormView : public CView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFormView)
public:
    explicit CFormView(UINT templateId);
    ~CFormView() override;

    BOOL Create(const QString& windowName, UINT style, const QRect& rect, QWidget* parent,
                UINT id, CCreateContext* context) override;

    void OnInitialUpdate() override;  // UpdateData(FALSE)
    // Activated: the focus goes back to the control that last had it (at first, the
    // first control in tab order), not to the form itself.
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    // FALSE when the exchange failed: after a validation failure (already told to the
    // user) or another framework exception (reported here).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);

    QWidget* GetDlgItem(int id) const;
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    // Resizes the frame so that its pane is exactly the form's size (only shrinking
    // when `shrinkOnly`; a side that stays too short keeps room for its scroll bar).
    void ResizeParentToFit(BOOL shrinkOnly = TRUE);
    QSize FormSize() const { return m_formSize; }
    UINT TemplateId() const { return m_nTemplateId; }
    // The form inside the view's scrolling area: it holds the controls (null until Create).
    QWidget* FormWidget() const { return m_pForm; }
    // The rules for a larger view; set before or after Create.
    void SetFormGrowth(const QList<FormGrowth>& rules);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Routes a click of the child button `id` as a command through OnCmdMsg.
    virtual void OnChildButton(int id);

private:
    struct Grower {
        QWidget* control;
        QRect templateRect;
        Qt::Orientations grow;
    };
    void BindGrowth();
    void PlaceGrowers();

    UINT m_nTemplateId;
    QList<FormGrowth> m_growthRules;
    QList<Grower> m_growers;
    struct TemplateControl {
        QWidget* control;
        int id;
        QString text;
    };
    QList<TemplateControl> m_templateControls;
    QSize m_formSize;
    QScrollArea* m_pScrollArea = nullptr;
    QWidget* m_pForm = nullptr;
};
