#include "framework/winapp.h"

#include "framework/afxres.h"
#include "framework/cmdui.h"
#include "framework/commandlineinfo.h"
#include "framework/controls/popupaccessible.h"
#include "framework/doctemplate.h"
#include "framework/document.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"
#include "framework/print/printdialogs.h"
#include "framework/recentfilelist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CWinApp* g_pApp = nullptr;
const char kSettingsSection[] = "Settings";
const char kLastFolderEntry[] = "LastFolder";

// Whether the profile file holds all `entries` that QSettings has just written there: its
// writer puts every entry on a line of its own (line breaks in values are escaped) and
// ends the file with a line break, so a file cut short ends inside a line or lacks lines.
bool HoldsEveryEntry(const QString& path, qsizetype entries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries == 0 && !file.exists();
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return entries == 0;
    if (!bytes.endsWith('\n'))
        return false;
    qsizetype lines = 0;
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('['))
            ++lines;
    }
    return lines == entries;
}

}  // namespace

std::function<QString(const CFileDialogRequest&)> CWinApp::s_fileDialogAnswerer;
std::function<bool(QPrinter&, const QString&)> CWinApp::s_printerLocator;

// Offers key and mouse-button presses to PreTranslateMessage once each. One press reaches
// the filter several times (as a shortcut override, as the key press, while it travels
// from the window to the widget and up to its parents): all of that until its release is
// the one press, eaten or not as decided at its first sight.
//
// The command a key runs may take a while in a loop of its own (a query), where the key's
// release, and other keys, are handled before the press itself has been delivered: a key
// counts as down from the moment it is offered, its release always ends that, and the
// press that an override announced still comes once the command returns.
class CWinApp::EventFilter final : public QObject {
public:
    explicit EventFilter(CWinApp* app) : m_pApp(app) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            return OfferKey(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Shortcut:
            // A shortcut takes the press: no key press follows its override.
            m_bPressToCome = false;
            // The key that led here was eaten: its shortcut does not run either.
            return m_keyEaten && m_keysDown.contains(m_key);
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                m_keysDown.remove(key->key());
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            return OfferMouse(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
            m_mouseActive = false;
            return false;
        default:
            return false;
        }
    }

private:
    bool IsSamePress(const QKeyEvent* event) const
    {
        if (event->key() != m_key || event->modifiers() != m_keyModifiers)
            return false;
        if (event->type() == QEvent::KeyPress && m_bPressToCome)
            return true;
        return !event->isAutoRepeat() && m_keysDown.contains(m_key);
    }

    bool OfferKey(QObject* watched, QKeyEvent* event)
    {
        if (IsSamePress(event)) {
            if (event->type() == QEvent::KeyPress)
                m_bPressToCome = false;
        } else {
            const int key = event->key();
            const Qt::KeyboardModifiers modifiers = event->modifiers();
            const bool isOverride = event->type() == QEvent::ShortcutOverride;
            m_key = key;
            m_keyModifiers = modifiers;
            m_keyEaten = false;
            m_bPressToCome = false;
            m_keysDown.insert(key);
            bool eaten = false;
            if (isOverride) {
                // Shown as the key press it is, before any shortcut can run.
                QKeyEvent press(QEvent::KeyPress, key, modifiers, event->nativeScanCode(),
                                event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                                event->isAutoRepeat(), quint16(event->count()), event->device());
                press.setTimestamp(event->timestamp());
                eaten = m_pApp->PreTranslateMessage(watched, &press) != FALSE;
            } else {
                eaten = m_pApp->PreTranslateMessage(watched, event) != FALSE;
            }
            // Other keys may have come and gone meanwhile: what follows now is this press.
            m_key = key;
            m_keyModifiers = modifiers;
            m_keyEaten = eaten;
            m_bPressToCome = isOverride;
        }
        if (m_keyEaten && event->type() == QEvent::ShortcutOverride)
            event->accept();
        return m_keyEaten;
    }

    bool OfferMouse(QObject* watched, QMouseEvent* event)
    {
        if (!m_mouseActive || m_mouseButton != event->button()) {
            m_mouseEaten = m_pApp->PreTranslateMessage(watched, event) != FALSE;
            m_mouseActive = true;
            m_mouseButton = event->button();
        }
        return m_mouseEaten;
    }

    CWinApp* m_pApp;
    QSet<int> m_keysDown;  // pressed and not yet released
    int m_key = 0;         // the press last offered
    Qt::KeyboardModifiers m_keyModifiers;
    bool m_keyEaten = false;
    bool m_bPressToCome = false;  // its override was offered; the press itself follows
    bool m_mouseActive = false;
    Qt::MouseButton m_mouseButton = Qt::NoButton;
    bool m_mouseEaten = false;
};

CWinApp::CWinApp(const QString& appName) : m_pszAppName(appName)
{
    g_pApp = this;
    // A write beyond the file-size limit (ulimit -f) fails and is reported like any other
    // failed write, instead of ending the program with its document unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    const QStringList args = QCoreApplication::instance() != nullptr ? QCoreApplication::arguments() : QStringList();
    m_arguments = args.mid(1);
    // Until SetRegistryKey names the company, the profile is kept under the title alone.
    m_pProfile = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, m_pszAppName);

    // Context menus reach assistive tools as the menu bar's menus do.
    CPopupAccessible::Install();

    MapCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    MapCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](UINT id) { OnOpenRecentFile(id); });
    MapUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](CCmdUI* ui) { OnUpdateRecentFileMenu(ui); });

    if (qApp != nullptr) {
        m_pFilter = new EventFilter(this);
        qApp->installEventFilter(m_pFilter);
    }
}

CWinApp::~CWinApp()
{
    DestroyDocTemplate();
    if (m_pFilter != nullptr) {
        if (qApp != nullptr)
            qApp->removeEventFilter(m_pFilter);
        delete m_pFilter;
    }
    delete m_pRecentFileList;
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::DestroyDocTemplate()
{
    // The frame (with its views) goes before the document it shows.
    delete m_pDocTemplate;
    m_pDocTemplate = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->WriteList();
    SyncProfile();
    return m_nExitCode;
}

int CWinApp::Run()
{
    m_nExitCode = QApplication::exec();
    DestroyDocTemplate();
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(QObject* target, QEvent* event)
{
    // The accelerators of the frame the key is for.
    auto* widget = qobject_cast<QWidget*>(target);
    if (widget == nullptr)
        widget = QApplication::focusWidget();
    auto* frame = widget != nullptr ? qobject_cast<CFrameWnd*>(widget->window()) : nullptr;
    return frame != nullptr ? frame->PreTranslateMessage(target, event) : FALSE;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    info.ParseArguments(m_arguments);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
    case CCommandLineInfo::FileDDE:  // no DDE conversation here: start as for a new document
        if (!OnCmdMsg(ID_FILE_NEW, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        // Open without showing, print, and end; m_nLastPrintOutcome tells how it went.
        m_nLastPrintOutcome = PrintNone;
        const bool printTo = info.m_nShellCommand == CCommandLineInfo::FilePrintTo;
        // A launcher's Print action given no file: nothing to print (not a new document).
        if (info.m_strFileName.isEmpty()) {
            AfxMessageBox(QStringLiteral("No file to print was named after /%1.").arg(printTo ? u"pt" : u"p"),
                          MB_OK | MB_ICONEXCLAMATION);
            m_nLastPrintOutcome = PrintFailed;
            return FALSE;
        }
        // "Print To" with no printer named (a desktop's action cannot name one): the print
        // dialog lets the user choose it.
        const bool choosePrinter = printTo && info.m_strPrinterName.isEmpty();
        if (!choosePrinter && !SelectPrinter(printTo ? info.m_strPrinterName : QString())) {
            m_nLastPrintOutcome = PrintFailed;
            return FALSE;
        }
        CDocument* doc = m_pDocTemplate != nullptr ? m_pDocTemplate->OpenDocumentFile(info.m_strFileName, FALSE)
                                                   : nullptr;
        if (doc != nullptr) {
            if (auto* frame = qobject_cast<CFrameWnd*>(m_pMainWnd))
                frame->SendCommand(choosePrinter ? ID_FILE_PRINT : ID_FILE_PRINT_DIRECT);
        }
        return FALSE;
    }
    case CCommandLineInfo::AppRegister:
        Register();
        return FALSE;
    case CCommandLineInfo::AppUnregister:
        Unregister();
        return FALSE;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    }
    return TRUE;
}

BOOL CWinApp::Register()
{
    return TRUE;
}

BOOL CWinApp::Unregister()
{
    return TRUE;
}

void CWinApp::SetRegistryKey(const QString& company)
{
    m_pszRegistryKey = company;
    SyncProfile();
    m_pProfile = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, company, m_pszAppName);
}

void CWinApp::LoadStdProfileSettings(UINT maxMru)
{
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (maxMru == 0)
        return;
    m_pRecentFileList = new CRecentFileList(int(maxMru));
    m_pRecentFileList->ReadList();
}

QString CWinApp::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    if (!m_pProfile)
        return defaultValue;
    return m_pProfile->value(section + QLatin1Char('/') + entry, defaultValue).toString();
}

BOOL CWinApp::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    if (!m_pProfile)
        return FALSE;
    if (entry.isNull())
        m_pProfile->remove(section);
    else
        m_pProfile->setValue(section + QLatin1Char('/') + entry, value);
    return SyncProfile() ? TRUE : FALSE;
}

bool CWinApp::SyncProfile()
{
    if (!m_pProfile)
        return false;
    // Qt 6.4's QSettings puts its new file in place even when the disk ran out of room
    // while writing it (the last flush goes unchecked), and reports success: the profile
    // is left empty or cut short. So the old file keeps a second name until the new one
    // is seen whole, and takes its place again when it is not.
    const QString path = m_pProfile->fileName();
    const QFileInfo info(path);
    const bool existed = info.exists();
    const QString target = existed ? info.canonicalFilePath() : path;  // a linked profile is written where it points
    const QByteArray name = QFile::encodeName(target);
    const QByteArray keep = name + ".keep";
    unlink(keep.constData());
    const bool kept = existed && link(name.constData(), keep.constData()) == 0;
    m_pProfile->sync();
    // Nothing to look at when there was nothing to write: the old file is still there.
    bool replaced = !existed && QFileInfo::exists(target);
    if (existed) {
        struct stat now {};
        struct stat before {};
        replaced = !kept || stat(name.constData(), &now) != 0 || stat(keep.constData(), &before) != 0
                   || now.st_dev != before.st_dev || now.st_ino != before.st_ino;
    }
    // Counted in the user's own file only, not in the company-wide or system-wide ones
    // that QSettings also reads from.
    const bool fallbacks = m_pProfile->fallbacksEnabled();
    m_pProfile->setFallbacksEnabled(false);
    const qsizetype entries = m_pProfile->allKeys().size();
    m_pProfile->setFallbacksEnabled(fallbacks);
    const bool whole = m_pProfile->status() == QSettings::NoError && (!replaced || HoldsEveryEntry(target, entries));
    if (!whole) {
        if (kept)
            rename(keep.constData(), name.constData());
        else if (!existed)
            QFile::remove(target);
    }
    if (kept)
        unlink(keep.constData());  // still there after success, or when nothing had replaced the file
    if (!whole && !m_bProfileWarned) {
        // No window may be left to say it in (this is also the last thing done at exit).
        m_bProfileWarned = true;
        std::fprintf(stderr, "%s: the settings could not be saved in %s.\n", qPrintable(m_pszAppName),
                     name.constData());
    }
    return whole;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (docTemplate == m_pDocTemplate)
        return;
    // One template in this program; a second replaces the first.
    DestroyDocTemplate();
    m_pDocTemplate = docTemplate;
}

CDocument* CWinApp::OpenDocumentFile(const QString& fileName)
{
    if (m_pDocTemplate == nullptr || fileName.isEmpty())
        return nullptr;
    const QString path = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    // The file that is already the document is not read again.
    if (CDocument* doc = m_pDocTemplate->GetOnlyDocument(); doc != nullptr && !doc->GetPathName().isEmpty()
                                                           && doc->GetPathName() == path) {
        if (auto* frame = qobject_cast<CFrameWnd*>(m_pMainWnd)) {
            frame->show();
            frame->activateWindow();
        }
        return doc;
    }
    return m_pDocTemplate->OpenDocumentFile(path);
}

void CWinApp::AddToRecentFileList(const QString& pathName)
{
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->Add(pathName);
}

BOOL CWinApp::DoPromptFileName(QString& fileName, const QString& title, BOOL open, CDocTemplate* docTemplate)
{
    CFileDialogRequest request;
    request.open = open != FALSE;
    request.title = title;
    request.fileName = fileName;
    QString filterName;
    QString filterExt;
    if (docTemplate != nullptr) {
        docTemplate->GetDocString(filterName, CDocTemplate::filterName);
        docTemplate->GetDocString(filterExt, CDocTemplate::filterExt);
    }
    if (!filterName.isEmpty())
        request.filters.append(filterName);
    request.filters.append(QStringLiteral("All Files (*)"));
    if (filterExt.startsWith(QLatin1Char('.')))
        request.defaultSuffix = filterExt.mid(1);

    return PromptForFile(request, fileName);
}

QString CWinApp::FileDialogFolder() const
{
    auto isFolder = [](const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); };
    if (m_pDocTemplate != nullptr) {
        if (const CDocument* doc = m_pDocTemplate->GetOnlyDocument(); doc != nullptr && !doc->GetPathName().isEmpty()) {
            const QString folder = QFileInfo(doc->GetPathName()).absolutePath();
            if (isFolder(folder))
                return folder;
        }
    }
    const QString last = GetProfileString(QString::fromLatin1(kSettingsSection), QString::fromLatin1(kLastFolderEntry));
    if (isFolder(last))
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A dialog given a folder that does not exist would start in the working directory.
    return isFolder(documents) ? documents : QDir::homePath();
}

BOOL CWinApp::PromptForFile(CFileDialogRequest request, QString& fileName)
{
    request.directory = FileDialogFolder();
    QString answer;
    if (s_fileDialogAnswerer) {
        answer = s_fileDialogAnswerer(request);
    } else if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return FALSE;  // nobody could answer a real dialog
    } else {
        QFileDialog dialog(AfxGetMainWnd(), request.title);
        dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilters(request.filters);
        dialog.setDefaultSuffix(request.defaultSuffix);
        dialog.setDirectory(request.directory);
        if (!request.fileName.isEmpty())
            dialog.selectFile(QFileInfo(request.fileName).isAbsolute()
                                  ? request.fileName
                                  : QDir(request.directory).filePath(request.fileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return FALSE;
        answer = dialog.selectedFiles().constFirst();
    }
    if (answer.isEmpty())
        return FALSE;
    if (!request.open && !request.defaultSuffix.isEmpty() && QFileInfo(answer).suffix().isEmpty())
        answer += QLatin1Char('.') + request.defaultSuffix;
    fileName = answer;
    WriteProfileString(QString::fromLatin1(kSettingsSection), QString::fromLatin1(kLastFolderEntry),
                       QFileInfo(answer).absolutePath());
    return TRUE;
}

void CWinApp::OnFileNew()
{
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->OpenDocumentFile(QString());
}

void CWinApp::OnFileOpen()
{
    QString fileName;
    if (!DoPromptFileName(fileName, QStringLiteral("Open"), TRUE, m_pDocTemplate))
        return;
    OpenDocumentFile(fileName);
}

QPrinter* CWinApp::GetPrinter()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_pPrinter.get();
}

BOOL CWinApp::SelectPrinter(const QString& name)
{
    QPrinter* printer = GetPrinter();
    bool found = false;
    if (s_printerLocator) {
        found = s_printerLocator(*printer, name);
    } else {
        const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
        if (!info.isNull()) {
            printer->setOutputFileName(QString());
            printer->setOutputFormat(QPrinter::NativeFormat);
            printer->setPrinterName(info.printerName());
            found = printer->isValid();
        }
    }
    if (found)
        return TRUE;
    if (name.isEmpty())
        AfxMessageBox(QStringLiteral("There is no default printer. Set one up, or name a printer with /pt."));
    else
        AfxMessageBox(QStringLiteral("The printer \"%1\" is not available.").arg(name));
    return FALSE;
}

void CWinApp::OnFilePrintSetup()
{
    // The printer and page chosen here serve every later job, Print Query's without a dialog too.
    QPrintDialog dialog(GetPrinter(), AfxGetMainWnd());
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    CPrintDialogs::Run(dialog);
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd != nullptr)
        m_pMainWnd->close();
}

void CWinApp::OnOpenRecentFile(UINT id)
{
    if (m_pRecentFileList == nullptr)
        return;
    const int index = int(id - ID_FILE_MRU_FILE1);
    const QString path = m_pRecentFileList->Files().value(index);
    if (path.isEmpty())
        return;
    if (OpenDocumentFile(path) == nullptr) {
        // The failure has been reported; the entry that led to it goes (it may have moved).
        const int now = int(m_pRecentFileList->Files().indexOf(path));
        m_pRecentFileList->Remove(now);
    }
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui)
{
    const int index = int(ui->m_nID - ID_FILE_MRU_FILE1);
    const QStringList files = m_pRecentFileList != nullptr ? m_pRecentFileList->Files() : QStringList();
    if (index < files.size()) {
        ui->SetText(m_pRecentFileList->GetMenuText(index));
        ui->SetVisible(true);
        ui->Enable(TRUE);
        return;
    }
    if (index == 0) {
        // Nothing to show: the placeholder, grayed.
        ui->SetText(QStringLiteral("Recent File"));
        ui->SetVisible(true);
        ui->Enable(FALSE);
        return;
    }
    ui->SetVisible(false);
    ui->Enable(FALSE);
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

QWidget* AfxGetMainWnd()
{
    return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr;
}
