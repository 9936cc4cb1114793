#include "framework/cmdui.h"
#include "framework/doctemplate.h"
#include "framework/document.h"
#include "framework/messageservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr char kMailProgram[] = "xdg-email";
constexpr char kMailFailed[] = "The document could not be handed to the mail program.";

QString MailProgram()
{
    return QStandardPaths::findExecutable(QString::fromLatin1(kMailProgram));
}

// The copies handed to the mail program: it may read them long after it was started,
// so they stay until the program ends.
std::vector<std::unique_ptr<QTemporaryDir>>& MailFolders()
{
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    return folders;
}

// The attachment's name: the document's title (its file name, or its default name), with
// the file type's extension.
QString AttachmentName(const QString& title, const QString& extension)
{
    QString name = QFileInfo(title).fileName();  // no folder parts, whatever the title holds
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("Untitled");
    if (!extension.isEmpty() && !name.endsWith(extension, Qt::CaseInsensitive))
        name += extension;
    return name;
}

}  // namespace

void CDocument::OnFileSendMail()
{
    const QString program = MailProgram();
    if (program.isEmpty()) {
        AfxMessageBox(QString::fromLatin1(kMailFailed), MB_OK);
        return;
    }
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        AfxMessageBox(QString::fromLatin1(kMailFailed), MB_OK);
        return;
    }
    QString extension;
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt);
    const QString copy = QDir(folder->path()).filePath(AttachmentName(m_strTitle, extension));

    // The copy is not the document's file: name, title and modified flag stay.
    const bool modified = IsModified();
    const bool saved = OnSaveDocument(copy) != FALSE;
    SetModifiedFlag(modified ? TRUE : FALSE);
    if (!saved)
        return;  // the save has said why
    MailFolders().push_back(std::move(folder));

    // The path goes as an argument of its own: no shell reads it.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, [process](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || exitCode != 0)
            AfxMessageBox(QString::fromLatin1(kMailFailed), MB_OK);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        AfxMessageBox(QString::fromLatin1(kMailFailed), MB_OK);
    });
    process->start(program, {QStringLiteral("--attach"), copy});
}

void CDocument::OnUpdateFileSendMail(CCmdUI* ui)
{
    const bool available = !MailProgram().isEmpty();
    ui->Enable(available ? TRUE : FALSE);
    ui->SetVisible(available);
}
