#pragma once

#include "framework/cmdtarget.h"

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

    // Empty `pathName`: a new document. Asks to save a modified document first.
    CDocument* OpenDocumentFile(const QString& pathName, BOOL makeVisible = TRUE) override;
    CDocument* GetOnlyDocument() const override { return m_pOnlyDoc; }
    CFrameWnd* GetFrame() const { return m_pFrame; }
    void SetDefaultTitle(CDocument* doc);

private:
    DocFactory m_docFactory;
    FrameFactory m_frameFactory;
    ViewFactory m_viewFactory;
    CDocument* m_pOnlyDoc = nullptr;
    CFrameWnd* m_pFrame = nullptr;
    int m_nUntitledCount = 0;
};
