#pragma once

#include "framework/cmdtarget.h"

#include <QList>
#include <QString>

class CArchive;
class CCmdUI;
class CDocTemplate;
class CException;
class CView;

// Document base: title, path, modified flag, its views, Serialize-based Open and Save.
// Its command map handles Save (57603) and Save As (57604).
class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;

    virtual void Serialize(CArchive& ar);
    virtual BOOL OnNewDocument();
    // Opens the file (a failure, or a path that is not a regular file, is reported and
    // nothing changes), empties the document and reads it with Serialize; the modified
    // flag is cleared once the whole file is read. A Serialize that reports a damaged
    // file itself and aborts the archive leaves what it could read, modified and
    // without a path name (WasReadWhole() FALSE).
    virtual BOOL OnOpenDocument(const QString& pathName);
    BOOL WasReadWhole() const { return m_bReadWhole; }
    // Writes through a temporary file that replaces `pathName` only once the whole
    // content is written, on disk, and Serialize did not abort the archive.
    virtual BOOL OnSaveDocument(const QString& pathName);
    // The frame is closing: empties the document. The template owns the object.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks "Save changes to <title>?" (Yes/No/Cancel) when modified; FALSE on Cancel
    // or a failed save.
    virtual BOOL SaveModified();

    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified != FALSE; }
    BOOL IsModified() const { return m_bModified; }
    const QString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const QString& pathName, BOOL addToMru = TRUE);

    void AddView(CView* view);
    void RemoveView(CView* view);
    const QList<CView*>& GetViews() const { return m_views; }
    void UpdateAllViews(CView* sender, long hint = 0);

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    void SetDocTemplate(CDocTemplate* docTemplate) { m_pDocTemplate = docTemplate; }

    // Empty `pathName`: Save As (asks for a name). `replace`: the document takes the name.
    BOOL DoSave(const QString& pathName, BOOL replace = TRUE);
    // Save under the current name; an untitled or read-only document asks for a name.
    BOOL DoFileSave();
    void OnFileSave();
    void OnFileSaveAs();
    // The mail command (57612, documentmail.cpp): a copy of the document goes to the
    // desktop's mail program (xdg-email) as an attachment. Disabled and hidden when there
    // is no such program.
    void OnFileSendMail();
    void OnUpdateFileSendMail(CCmdUI* ui);

protected:
    // For an open that makes a new untitled document of what it read, as a damaged file
    // does: the file is not the document's, and Save asks for a name.
    void SetReadWhole(BOOL readWhole) { m_bReadWhole = readWhole != FALSE; }
    // Tells the user why a save or an open failed; `defaultText` when the failure has no
    // message of its own (a user exception has told the user already).
    virtual void ReportSaveLoadException(const QString& pathName, const CException* e, BOOL saving,
                                         const QString& defaultText);

private:
    QString m_strTitle;
    QString m_strPathName;
    bool m_bModified = false;
    bool m_bReadWhole = true;
    QList<CView*> m_views;
    CDocTemplate* m_pDocTemplate = nullptr;
};
