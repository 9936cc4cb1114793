// Plain query files: File Open reads ".sql" and ".txt" files as well as documents, and
// Save Query As writes the query text alone.

#include "document/correlindoc.h"

#include "common/guarded.h"
#include "document/sqltextfile.h"
#include "framework/controls/richeditctrl.h"
#include "framework/doctemplate.h"
#include "framework/exceptions.h"
#include "framework/messageservice.h"
#include "framework/winapp.h"
#include "query/correlinview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kOpenFailed = QStringLiteral("Failed to open document.");
const QString kSaveFailed = QStringLiteral("Failed to save the query.");
const QString kQueryFilesFilter = QStringLiteral("SQL Files (*.sql *.txt)");

}  // namespace

void COrrelinDoc::OnFileOpen()
{
    Guarded(kUnhandledErrorDoc, [this] {
        CWinApp* app = AfxGetApp();
        if (app == nullptr)
            return;
        CFileDialogRequest request;
        request.open = true;
        request.title = QStringLiteral("Open");
        QString documents;
        if (GetDocTemplate() != nullptr)
            GetDocTemplate()->GetDocString(documents, CDocTemplate::filterName);
        request.filters = QStringList{QStringLiteral("Query Files (*.orv *.sql *.txt)")};
        if (!documents.isEmpty())
            request.filters.append(documents);
        request.filters += {kQueryFilesFilter, QStringLiteral("All Files (*)")};
        request.defaultSuffix = QStringLiteral("orv");
        QString fileName;
        if (app->PromptForFile(request, fileName))
            app->OpenDocumentFile(fileName);
    });
}

BOOL COrrelinDoc::OpenQueryFile(const QString& pathName)
{
    // A refused file leaves the document unmodified here, so that the open's caller gives
    // it back the flag it had: nothing of it was touched.
    const auto refuse = [this](const QString& path, const CException& e) {
        ReportSaveLoadException(path, &e, FALSE, kOpenFailed);
        SetModifiedFlag(FALSE);
        return FALSE;
    };
    const QFileInfo info(pathName);
    if (info.exists() && !info.isFile())
        return refuse(pathName, CFileException(CFileException::accessDenied, pathName,
                                               QStringLiteral("It is not a regular file.")));
    QFile file(pathName);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(pathName, CFileException(info.exists() ? CFileException::accessDenied : CFileException::fileNotFound,
                                               pathName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refuse(pathName, CFileException(CFileException::hardIO, pathName, file.errorString()));
    const std::optional<SqlTextFile::Content> content = SqlTextFile::Decode(bytes);
    if (!content) {
        AfxMessageBox(QStringLiteral("%1 is not a UTF-8 text file, so it cannot be opened as a query.")
                          .arg(QDir::toNativeSeparators(info.absoluteFilePath())),
                      MB_ICONEXCLAMATION);
        SetModifiedFlag(FALSE);
        return FALSE;
    }

    // A new document holding the text; the data source stays the one in use.
    CDocument::OnNewDocument();
    ApplyLoaded(content->text, nullptr);
    m_strQueryFilePath = info.absoluteFilePath();
    m_bQueryFileBom = content->bom;
    SetModifiedFlag(FALSE);
    SetReadWhole(FALSE);
    return TRUE;
}

void COrrelinDoc::OnFileSaveQueryAs()
{
    Guarded(kUnhandledErrorDoc, [this] {
        CWinApp* app = AfxGetApp();
        if (app == nullptr || m_pQueryView == nullptr || m_pQueryView->m_editQuery == nullptr)
            return;
        CFileDialogRequest request;
        request.open = false;
        request.title = QStringLiteral("Save Query As");
        request.filters = {QStringLiteral("SQL Files (*.sql)"), QStringLiteral("All Files (*)")};
        request.defaultSuffix = QStringLiteral("sql");
        if (!m_strQueryFilePath.isEmpty()) {
            request.fileName = m_strQueryFilePath;
        } else {
            const QString base = !GetPathName().isEmpty() ? QFileInfo(GetPathName()).completeBaseName() : GetTitle();
            request.fileName = base.isEmpty() ? QString() : base + QStringLiteral(".sql");
        }
        QString path;
        if (!app->PromptForFile(request, path))
            return;

        // The text exactly as the box holds it, line breaks and all.
        const QByteArray bytes = SqlTextFile::Encode(m_pQueryView->m_editQuery->GetWindowText(), m_bQueryFileBom);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            const CFileException e(QFileInfo(QFileInfo(path).absolutePath()).isDir() ? CFileException::accessDenied
                                                                                   : CFileException::badPath,
                                   path, file.errorString());
            ReportSaveLoadException(path, &e, TRUE, kSaveFailed);
            return;
        }
        // commit() replaces the old file even when its own last flush failed (a full disk).
        if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
            const CFileException e(CFileException::WriteFailureCause(&file), path, file.errorString());
            file.cancelWriting();
            ReportSaveLoadException(path, &e, TRUE, kSaveFailed);
            return;
        }
        if (!file.commit()) {
            const CFileException e(CFileException::accessDenied, path, file.errorString());
            ReportSaveLoadException(path, &e, TRUE, kSaveFailed);
            return;
        }
        m_strQueryFilePath = QFileInfo(path).absoluteFilePath();
        // An untitled document's text is kept now; a saved document's own file is not
        // brought up to date by this, so its flag stays.
        if (GetPathName().isEmpty())
            SetModifiedFlag(FALSE);
    });
}
