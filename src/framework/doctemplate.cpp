#include "framework/doctemplate.h"

#include "framework/document.h"
#include "framework/framewnd.h"
#include "framework/stringtable.h"
#include "framework/view.h"
#include "framework/winapp.h"

BOOL CDocTemplate::GetDocString(QString& value, DocStringIndex index) const
{
    const QStringList fields = AfxLoadString(m_nIDResource).split(QLatin1Char('\n'));
    // A string "A\nB" gives two fields, so index 1 yields "B", while index 2 clears `value` and
    // returns FALSE.
    if (int(index) >= fields.size()) {
        value.clear();
        return FALSE;
    }
    value = fields.at(int(index));
    return TRUE;
}

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, DocFactory doc, FrameFactory frame, ViewFactory view)
    : CDocTemplate(resourceId), m_docFactory(std::move(doc)), m_frameFactory(std::move(frame)),
      m_viewFactory(std::move(view))
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    DestroyDocumentAndFrame();
}

CFrameWnd* CSingleDocTemplate::GetFrame() const
{
    // The cast from QObject holds because OpenDocumentFile stores nothing but a CFrameWnd here.
    return static_cast<CFrameWnd*>(m_pFrame.data());
}

void CSingleDocTemplate::DestroyDocumentAndFrame()
{
    // Views leave the document as the frame goes; then the document.
    delete GetFrame();
    m_pFrame = nullptr;
    delete m_pOnlyDoc;
    m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* doc)
{
    QString title;
    if (!GetDocString(title, docName) || title.isEmpty())
        title = QStringLiteral("Untitled");
    doc->SetTitle(title);
}

CFrameWnd* CSingleDocTemplate::CreateFrame(CDocument* doc)
{
    CFrameWnd* frame = m_frameFactory ? m_frameFactory() : nullptr;
    if (frame == nullptr)
        return nullptr;
    if (!frame->LoadFrame(m_nIDResource)) {
        delete frame;
        return nullptr;
    }
    CView* view = m_viewFactory ? m_viewFactory() : nullptr;
    if (view == nullptr) {
        delete frame;
        return nullptr;
    }
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = frame;
    // Until Create succeeds both objects are released by hand, the view before the frame it was to
    // be placed in.
    if (!view->Create(QString(), WS_CHILD | WS_VISIBLE, QRect(), frame, AFX_IDW_PANE_FIRST, &context)) {
        delete view;
        delete frame;
        return nullptr;
    }
    return frame;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QString& pathName, BOOL makeVisible)
{
    return OpenDocumentFile(pathName, makeVisible, {});
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QString& pathName, BOOL makeVisible,
                                                const std::function<void(CDocument*)>& made)
{
    CDocument* doc = m_pOnlyDoc;
    bool docCreated = false;
    bool frameCreated = false;
    if (doc != nullptr) {
        if (!doc->SaveModified())
            return nullptr;  // cancelled: the document stays as it is
    } else {
        doc = m_docFactory ? m_docFactory() : nullptr;
        if (doc == nullptr)
            return nullptr;
        doc->SetDocTemplate(this);
        m_pOnlyDoc = doc;
        docCreated = true;
    }
    // Undoes what this call made.
    auto undoCreation = [&] {
        if (frameCreated) {
            delete GetFrame();
            m_pFrame = nullptr;
        }
        if (docCreated) {
            delete m_pOnlyDoc;
            m_pOnlyDoc = nullptr;
        }
    };

    CFrameWnd* frame = GetFrame();
    if (frame == nullptr) {
        frame = CreateFrame(doc);
        if (frame == nullptr) {
            undoCreation();
            return nullptr;
        }
        m_pFrame = frame;
        frameCreated = true;
    }

    if (pathName.isEmpty()) {
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            undoCreation();
            return nullptr;
        }
    } else {
        const bool wasModified = doc->IsModified();
        if (!doc->OnOpenDocument(pathName)) {
            // The failure has been reported.
            if (docCreated) {
                undoCreation();
            } else if (!doc->IsModified()) {
                doc->SetModifiedFlag(wasModified ? TRUE : FALSE);  // nothing was touched
            } else {
                // The content is gone: what is left is a new document.
                SetDefaultTitle(doc);
                doc->OnNewDocument();
            }
            return nullptr;
        }
        if (doc->WasReadWhole())
            doc->SetPathName(pathName);
        else
            SetDefaultTitle(doc);  // what a damaged file left is a new document: Save asks for a name
    }

    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == nullptr)
        app->m_pMainWnd = frame;
    if (made)
        made(doc);
    frame->InitialUpdateFrame(doc, makeVisible);
    return doc;
}
