#pragma once

#include "framework/cmdtarget.h"

#include <QRect>
#include <QWidget>

class CDocument;
class CFrameWnd;
class CDocTemplate;
class CView;

struct CCreateContext {
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// Window styles the program passes when it creates windows.
constexpr UINT WS_CHILD = 0x40000000;
constexpr UINT WS_VISIBLE = 0x10000000;
constexpr UINT WS_BORDER = 0x00800000;
constexpr UINT SW_PARENTCLOSING = 1;
constexpr UINT SW_PARENTOPENING = 3;

// A view of a document inside the frame. Routes commands to itself, then its document.
class CView : public QWidget, public CCmdTarget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    // Creates the window as a child of `parent` with the pane id `id` and joins the
    // context's document. `windowName` becomes the widget's window title.
    virtual BOOL Create(const QString& windowName, UINT style, const QRect& rect, QWidget* parent,
                        UINT id, CCreateContext* context);

    // Called by the frame's InitialUpdateFrame (File New, File Open): OnUpdate(null, 0).
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, long hint);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);

    BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;

    UINT GetDlgCtrlID() const { return m_nID; }
    // Also stored as the widget's "dlgCtrlId" property, so the view is found by id.
    void SetDlgCtrlID(UINT id);

    // The window's own box: owned by this view (or no owner while it has no window),
    // caption the application title when empty, no icon added.
    int MessageBox(const QString& text, const QString& caption = QString(), UINT type = MB_OK);

    // Printing steps (framework/print/viewprint.cpp). A job: OnPreparePrinting, then on
    // the printer OnBeginPrinting, OnPrint for each page of the range, OnEndPrinting.
    virtual BOOL OnPreparePrinting(class CPrintInfo* info);
    virtual void OnBeginPrinting(class CDC* dc, CPrintInfo* info);
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // Shows the print dialog on the application's printer with the info's page range,
    // unless the job is direct or a preview. FALSE: the user cancelled.
    BOOL DoPreparePrinting(CPrintInfo* info);
    // 57607 (with the print dialog) and 57608 (without: the printer chosen by Print Setup).
    void OnFilePrint(BOOL direct);
    // 57609: the pages in a preview window.
    void OnFilePrintPreview();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // WM_SHOWWINDOW: called when the view is shown or hidden; `status` is 0 when the
    // view itself was shown or hidden, SW_PARENTOPENING / SW_PARENTCLOSING when it came
    // from the window system.
    virtual void OnShowWindow(BOOL show, UINT status);
    // A view that prints routes the print and preview commands to itself.
    void MapPrintCommands();

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
    UINT m_nID = 0;
    bool m_bCreated = false;
};
