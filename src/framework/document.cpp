#include "framework/document.h"

#include "framework/afxres.h"
#include "framework/archive.h"
#include "framework/cmdui.h"
#include "framework/doctemplate.h"
#include "framework/exceptions.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"
#include "framework/view.h"
#include "framework/winapp.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <new>
#include <string_view>

namespace {

const QString kOpenFailed = QStringLiteral("Failed to open document.");
const QString kSaveFailed = QStringLiteral("Failed to save document.");

// Why a file could not be opened, in the framework's terms.
CFileException::Cause OpenFailureCause(const QString& path, bool writing)
{
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir())
        return CFileException::badPath;
    if (!writing && !info.exists())
        return CFileException::fileNotFound;
    return CFileException::accessDenied;
}

// A name for Save As made from the title: without characters a file name cannot hold.
QString FileNameFromTitle(QString title)
{
    title.replace(QLatin1Char('/'), QLatin1Char('_'));
    title.remove(QChar(0));
    return title.trimmed();
}

}  // namespace

CDocument::CDocument()
{
    MapCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

CDocument::~CDocument()
{
    // Views that outlive the document (their frame still stands) forget it.
    for (CView* view : std::as_const(m_views))
        view->m_pDocument = nullptr;
    m_views.clear();
}

void CDocument::Serialize(CArchive&) {}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const QString& pathName)
{
    // A pipe would block the read until someone writes into it; a device or a folder is
    // no document either. Told by its type, without opening it.
    if (const QFileInfo info(pathName); info.exists() && !info.isFile()) {
        const CFileException e(CFileException::accessDenied, pathName, QStringLiteral("It is not a regular file."));
        ReportSaveLoadException(pathName, &e, FALSE, kOpenFailed);
        return FALSE;
    }
    QFile file(pathName);
    if (!file.open(QIODevice::ReadOnly)) {
        const CFileException e(OpenFailureCause(pathName, false), pathName, file.errorString());
        ReportSaveLoadException(pathName, &e, FALSE, kOpenFailed);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE);  // what is half read is not the file's content
    m_bReadWhole = true;
    try {
        CArchive ar(&file, CArchive::load, pathName);
        Serialize(ar);
        if (ar.IsAborted()) {
            // Serialize has reported the damage. What it kept is not the file's content,
            // so the file must not be overwritten by the next Save.
            m_bReadWhole = false;
            m_strPathName.clear();
            return TRUE;
        }
    } catch (const CException& e) {
        DeleteContents();
        ReportSaveLoadException(pathName, &e, FALSE, kOpenFailed);
        return FALSE;
    } catch (const std::bad_alloc&) {
        DeleteContents();
        const CMemoryException e;
        ReportSaveLoadException(pathName, &e, FALSE, kOpenFailed);
        return FALSE;
    } catch (...) {
        DeleteContents();
        ReportSaveLoadException(pathName, nullptr, FALSE, kOpenFailed);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const QString& pathName)
{
    // The old file is replaced only by a complete new one. Unbuffered, every write that
    // finds the disk full says so at once.
    QSaveFile file(pathName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const CFileException e(OpenFailureCause(pathName, true), pathName, file.errorString());
        ReportSaveLoadException(pathName, &e, TRUE, kSaveFailed);
        return FALSE;
    }
    bool completed = false;
    try {
        CArchive ar(&file, CArchive::store, pathName);
        Serialize(ar);
        completed = !ar.IsAborted();  // an aborting Serialize has reported its failure
    } catch (const CException& e) {
        ReportSaveLoadException(pathName, &e, TRUE, kSaveFailed);
    } catch (const std::bad_alloc&) {
        const CMemoryException e;
        ReportSaveLoadException(pathName, &e, TRUE, kSaveFailed);
    } catch (...) {
        ReportSaveLoadException(pathName, nullptr, TRUE, kSaveFailed);
    }
    if (!completed) {
        file.cancelWriting();
        return FALSE;
    }
    // commit() replaces the old file even when its own last flush failed (a full disk).
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const CFileException e(CFileException::WriteFailureCause(&file), pathName, file.errorString());
        file.cancelWriting();
        ReportSaveLoadException(pathName, &e, TRUE, kSaveFailed);
        return FALSE;
    }
    if (!file.commit()) {
        // The new content is all on disk; only putting it in the file's place was refused
        // (a folder has taken that place, the folder is locked).
        const CFileException e(CFileException::accessDenied, pathName, file.errorString());
        ReportSaveLoadException(pathName, &e, TRUE, kSaveFailed);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(const QString&, const CException* e, BOOL, const QString& defaultText)
{
    if (e != nullptr && std::string_view(e->GetRuntimeClassName()) == "CUserException")
        return;  // the user has been told already
    const QString text = e != nullptr ? e->GetErrorMessage() : QString();
    AfxMessageBox(text.isEmpty() ? defaultText : text, MB_ICONEXCLAMATION);
}

void CDocument::OnCloseDocument()
{
    DeleteContents();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    const QString name = m_strTitle.isEmpty() ? QStringLiteral("Untitled") : m_strTitle;
    switch (AfxMessageBox(QStringLiteral("Save changes to %1?").arg(name), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;  // No: go on without saving
    }
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    // Every frame showing one of the views names the document.
    QList<CFrameWnd*> frames;
    for (CView* view : std::as_const(m_views)) {
        if (CFrameWnd* frame = view->GetParentFrame(); frame != nullptr && !frames.contains(frame))
            frames.append(frame);
    }
    for (CFrameWnd* frame : frames)
        frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(const QString& pathName, BOOL addToMru)
{
    const QFileInfo info(pathName);
    m_strPathName = info.absoluteFilePath();
    SetTitle(info.fileName());
    if (addToMru) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
    }
}

void CDocument::AddView(CView* view)
{
    if (view == nullptr || m_views.contains(view))
        return;
    if (view->m_pDocument != nullptr && view->m_pDocument != this)
        view->m_pDocument->RemoveView(view);
    m_views.append(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    if (view == nullptr)
        return;
    m_views.removeAll(view);
    if (view->m_pDocument == this)
        view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, long hint)
{
    const QList<CView*> views = m_views;
    for (CView* view : views) {
        if (view != sender && m_views.contains(view))
            view->OnUpdate(sender, hint);
    }
}

BOOL CDocument::DoSave(const QString& pathName, BOOL replace)
{
    QString newName = pathName;
    if (newName.isEmpty()) {
        newName = m_strPathName;
        if (replace && newName.isEmpty()) {
            newName = FileNameFromTitle(m_strTitle);
            QString ext;
            if (m_pDocTemplate != nullptr && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt)
                && !ext.isEmpty() && !newName.isEmpty() && QFileInfo(newName).suffix().isEmpty())
                newName += ext;
        }
        CWinApp* app = AfxGetApp();
        if (app == nullptr
            || !app->DoPromptFileName(newName, replace ? QStringLiteral("Save As") : QStringLiteral("Save Copy As"),
                                      FALSE, m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(newName))
        return FALSE;
    if (replace)
        SetPathName(newName);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    const QFileInfo info(m_strPathName);
    if (m_strPathName.isEmpty() || (info.exists() && !info.isWritable()))
        return DoSave(QString());
    return DoSave(m_strPathName);
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(QString());
}
