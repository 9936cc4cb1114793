#pragma once

#include "framework/cmdtarget.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class CDocument;
class CFrameWnd;
class CView;

// The single-document template: one document, one frame with its first view, made
// from factories; New and Open reuse the document and re-run the views' initial updates.
class CDocTemplate : public CCmdTarget {
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId,
                          regFileTypeName };

    ~CDocTemplate() override = default;
    virtual CDocument* OpenDocumentFile(const QString& pathName, BOOL makeVisible = TRUE) = 0;
    virtual CDocument* GetOnlyDocument() const = 0;
    // Field of string `resourceId` of the string table (seven "\n"-separated fields).
    BOOL GetDocString(QString& value, DocStringIndex index) const;
    UINT GetResourceId() const { return m_nIDResource; }

protected:
    explicit CDocTemplate(UINT resourceId) : m_nIDResource(resourceId) {}
    UINT m_nIDResource;
};

class CSingleDocTemplate final : public CDocTemplate {
public:
    using DocFactory = std::function<CDocument*()>;
    using FrameFactory = std::function<CFrameWnd*()>;
    using ViewFactory = std::function<CView*()>;

    CSingleDocTemplate(UINT resourceId, DocFactory doc, FrameFactory frame, ViewFactory view);
    ~CSingleDocTemplate() override;

    // Empty `pathName`: a new document. Asks to save a modified document first. The first
    // call makes the document, the frame (LoadFrame of the resource id) and its first
    // view (pane AFX_IDW_PANE_FIRST); later calls reuse them. Then every view of the
    // frame runs its initial update. Null when cancelled or failed.
    CDocument* OpenDocumentFile(const QString& pathName, BOOL makeVisible = TRUE) override;
    // The same; `made` is called with the document once it, the frame and the view exist,
    // before the views' initial updates (which may connect, and ask the user).
    CDocument* OpenDocumentFile(const QString& pathName, BOOL makeVisible,
                                const std::function<void(CDocument*)>& made);
    CDocument* GetOnlyDocument() const override { return m_pOnlyDoc; }
    CFrameWnd* GetFrame() const;
    // "Untitled" (the document name of the template string, when it has one).
    void SetDefaultTitle(CDocument* doc);

private:
    DocFactory m_docFactory;
    FrameFactory m_frameFactory;
    ViewFactory m_viewFactory;
    CDocument* m_pOnlyDoc = nullptr;
    // Makes the frame with its first view joined to `doc`; null on failure.
    CFrameWnd* CreateFrame(CDocument* doc);
    void DestroyDocumentAndFrame();

    QPointer<QObject> m_pFrame;  // the frame (a CFrameWnd); it may be deleted by others
    int m_nUntitledCount = 0;
};
