/*
 * Runs the single-document framework through New, Open, Save, Save As, recent files, the print
 * switch and closing. The fixture gives each test an empty settings store, a scratch folder and an
 * application with one template; the template's factories make the document, frame and view when a
 * command first needs them. A recorder answers message boxes and a hook answers file dialogs, and
 * both keep what was asked, so a test queues its answers, sends a command and then compares the
 * requests with the state left behind. Tests of failed saves look at the disk and the document
 * alike: the old content has to survive and the document has to stay modified.
 */
#include "framework/docviewkit.h"

#include "framework/commandlineinfo.h"
#include "framework/doctemplate.h"
#include "framework/messageservice.h"
#include "framework/recentfilelist.h"
#include "support/scratchmount.h"
#include "support/specialfile.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Gives a visible marker for a file that cannot be opened, so that a missing file and an empty one
// do not compare equal.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Reaches the document and frame through docTemplate, so a test that replaces the application must
// replace that pointer too, as the print test does. Nothing exists behind the template until
// Start() or another command has run.
class DocTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings outlive a test process. They are cleared before the profile is loaded
        // below, or recent files from an earlier test would show up in this one's list.
        QSettings(QStringLiteral("Varnholt Systems, Inc"), QStringLiteral("Orrelin")).clear();
        ASSERT_TRUE(dir.isValid());
        app = std::make_unique<KitApp>();
        app->SetRegistryKey(QStringLiteral("Varnholt Systems, Inc"));
        app->LoadStdProfileSettings(4);
        docTemplate = MakeKitTemplate();
        app->AddDocTemplate(docTemplate);
        // Keeps the request before answering it, so cancelled dialogs are counted as well. Answers
        // are used up from the front; once the list is empty the hook returns an empty name, which
        // stands for Cancel.
        CWinApp::s_fileDialogAnswerer = [this](const CFileDialogRequest& request) {
            requests.append(request);
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        };
    }
    void TearDown() override
    {
        // The hook is static and captures this fixture, so it has to go before the fixture does; a
        // later dialog would otherwise call into a destroyed object.
        CWinApp::s_fileDialogAnswerer = nullptr;
        app.reset();
        // Also static: left set, it would make frame creation fail in whichever test runs next.
        KitFrame::m_bFailCreate = false;
    }

    // File New through the command line's default, as start-up does.
    void Start()
    {
        CCommandLineInfo info;
        app->ParseCommandLine(info);
        // Set after parsing, so File New runs whatever the arguments of the test process made of
        // the command.
        info.m_nShellCommand = CCommandLineInfo::FileNew;
        ASSERT_TRUE(app->ProcessShellCommand(info));
        ASSERT_NE(Doc(), nullptr);
        ASSERT_NE(Frame(), nullptr);
    }
    // The casts here and below hold because MakeKitTemplate's factories create exactly these
    // classes.
    KitDoc* Doc() const { return static_cast<KitDoc*>(docTemplate->GetOnlyDocument()); }
    KitFrame* Frame() const { return static_cast<KitFrame*>(docTemplate->GetFrame()); }
    // Needs a frame: Frame() is dereferenced without a check, so call it only after one has been
    // made.
    KitView* View() const { return static_cast<KitView*>(Frame()->GetActiveView()); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    // A saved file holding `text` twice.
    QString SavedFile(const QString& name, const QString& text)
    {
        // Goes through the document's own Serialize, so the file has the real format. The text
        // stays in the document, but the path is not set: a test that needs the document to know
        // its file calls SetPathName itself. EXPECT is used because an ASSERT cannot stand in a
        // function that returns a value.
        Doc()->m_strText = text;
        const QString path = Path(name);
        EXPECT_TRUE(Doc()->OnSaveDocument(path));
        return path;
    }

    // Declared first, so it is in place before the other members and is destroyed after them.
    CMessageRecorder recorder;
    // Qt replaces the X's with random characters and removes the folder with its contents when the
    // object is destroyed.
    QTemporaryDir dir{TestEnv::Root() + QStringLiteral("/docs-XXXXXX")};
    std::unique_ptr<KitApp> app;
    CSingleDocTemplate* docTemplate = nullptr;
    QStringList fileAnswers;
    QList<CFileDialogRequest> requests;
};

TEST_F(DocTemplateTest, FirstNewMakesDocumentFrameAndFirstView)
{
    Start();
    KitView* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(view->parentWidget(), Frame()->PaneArea());
    EXPECT_EQ(view->GetDocument(), Doc());
    // One update for one File New; later tests count on from this value to see whether the views
    // were refreshed.
    EXPECT_EQ(view->m_nInitialUpdates, 1);
    EXPECT_EQ(Doc()->m_nNew, 1);
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - Orrelin"));
    EXPECT_EQ(app->m_pMainWnd, Frame());
    EXPECT_TRUE(Frame()->isVisible());
    // The first pane covers the frame's client area.
    EXPECT_EQ(view->geometry(), Frame()->PaneArea()->rect());
    EXPECT_TRUE(recorder.boxes.isEmpty());
}

TEST_F(DocTemplateTest, NewReusesTheDocumentAndUpdatesEveryViewHiddenOnesToo)
{
    Start();
    KitDoc* doc = Doc();
    // A second view beside the first, hidden, as start-up makes it.
    auto* hidden = new KitView;
    // The context carries the document to Create, which attaches the new view to it; the count of
    // two views below depends on that.
    CCreateContext context;
    context.m_pCurrentDoc = Frame()->GetActiveDocument();
    ASSERT_TRUE(hidden->Create(QStringLiteral("AnyWindowName"), WS_CHILD, QRect(), Frame(), AFX_IDW_PANE_FIRST + 1,
                               &context));
    EXPECT_EQ(hidden->parentWidget(), Frame()->PaneArea());
    EXPECT_EQ(hidden->windowTitle(), QStringLiteral("AnyWindowName"));
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(doc->GetViews().size(), 2);

    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_NEW));
    EXPECT_EQ(Doc(), doc);
    // Start() made the first call and this command the second. The visible view therefore goes
    // from 1 to 2, while the hidden one, created without an initial update, goes from 0 to 1.
    EXPECT_EQ(doc->m_nNew, 2);
    EXPECT_EQ(View()->m_nInitialUpdates, 2);
    EXPECT_EQ(hidden->m_nInitialUpdates, 1);
    EXPECT_FALSE(hidden->isVisible());
}

struct PromptCase {
    const char* name;
    int answer;
    bool saved;        // a file was written
    bool newDocument;  // File New went on
};

class SavePromptTest : public DocTemplateTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(SavePromptTest, FileNewAsksToSaveAModifiedDocument)
{
    // All three cases queue the same file name, but only Yes reaches the Save As dialog. With No
    // or Cancel the name stays unused and kept.orv must not appear.
    const PromptCase& c = GetParam();
    Start();
    Doc()->m_strText = QStringLiteral("select 1");
    Doc()->SetModifiedFlag();
    recorder.answers = {c.answer};
    fileAnswers = {Path(QStringLiteral("kept"))};

    app->OnFileNew();

    ASSERT_EQ(recorder.boxes.size(), 1);
    const MessageBoxRecord& box = recorder.boxes.front();
    EXPECT_EQ(box.text, QStringLiteral("Save changes to Untitled?"));
    EXPECT_EQ(box.caption, QStringLiteral("Orrelin"));
    EXPECT_EQ(box.type, MB_YESNOCANCEL);
    EXPECT_EQ(box.icon, MB_ICONEXCLAMATION);
    EXPECT_EQ(box.owner, Frame());
    EXPECT_EQ(QFile::exists(Path(QStringLiteral("kept.orv"))), c.saved);
    EXPECT_EQ(Doc()->m_nNew, c.newDocument ? 2 : 1);
    // A new document starts unmodified, and a cancelled one keeps its flag. For Yes and No this
    // reads false with m_nNew at 2; for Cancel it reads true with m_nNew still at 1 and the text
    // untouched.
    EXPECT_EQ(Doc()->IsModified(), !c.newDocument);
    EXPECT_EQ(Doc()->m_strText, c.newDocument ? QString() : QStringLiteral("select 1"));
    if (c.saved) {
        // Untitled: Save As proposes the title with the extension.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_FALSE(requests.front().open);
        EXPECT_EQ(requests.front().fileName, QStringLiteral("Untitled.orv"));
        EXPECT_EQ(app->GetRecentFileList()->Files().value(0), Path(QStringLiteral("kept.orv")));
    }
}

// The last argument turns each case's name into the end of the test name, such as Yes. GoogleTest
// accepts only letters, digits and underscores there, and the names must differ from each other.
INSTANTIATE_TEST_SUITE_P(Answers, SavePromptTest,
                         ::testing::Values(PromptCase{"Yes", IDYES, true, true}, PromptCase{"No", IDNO, false, true},
                                           PromptCase{"Cancel", IDCANCEL, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocTemplateTest, CancelledSaveAsKeepsTheDocument)
{
    Start();
    Doc()->m_strText = QStringLiteral("x");
    Doc()->SetModifiedFlag();
    // Yes on a document without a path leads on to Save As, which is where this test cancels.
    recorder.answers = {IDYES};
    // No file answer: the Save As dialog is cancelled, so File New stops.
    app->OnFileNew();
    EXPECT_EQ(Doc()->m_nNew, 1);
    EXPECT_TRUE(Doc()->IsModified());
}

TEST_F(DocTemplateTest, SaveAsAppendsTheExtensionNamesTheDocumentAndListsIt)
{
    Start();
    Doc()->m_strText = QStringLiteral("select 2");
    Doc()->SetModifiedFlag();
    // Given without an extension; the file expected below is query.orv.
    fileAnswers = {Path(QStringLiteral("query"))};
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE_AS));

    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.front().title, QStringLiteral("Save As"));
    EXPECT_EQ(requests.front().filters.value(0), QStringLiteral("Orrel Files (*.orv)"));
    EXPECT_EQ(requests.front().defaultSuffix, QStringLiteral("orv"));
    const QString saved = Path(QStringLiteral("query.orv"));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(Doc()->GetPathName(), saved);
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("query.orv"));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("query.orv - Orrelin"));
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(app->GetRecentFileList()->Files(), QStringList{saved});

    // Save now writes to the same file without asking.
    Doc()->m_strText = QStringLiteral("select 3");
    Doc()->SetModifiedFlag();
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));
    // Still the single request from Save As: the document has a path now, so Save needs no dialog.
    EXPECT_EQ(requests.size(), 1);
    EXPECT_FALSE(Doc()->IsModified());
    // A search rather than a comparison, because the archive stores more than the bare text.
    EXPECT_TRUE(ReadBytes(saved).contains("select 3"));
}

TEST_F(DocTemplateTest, OpenReadsTheFileIntoTheSameDocumentAndRerunsInitialUpdates)
{
    Start();
    const QString path = SavedFile(QStringLiteral("open.orv"), QStringLiteral("from file"));
    KitDoc* doc = Doc();
    Doc()->m_strText = QStringLiteral("unsaved edit");
    Doc()->SetModifiedFlag();
    // The edit above makes File Open ask first. No lets it go on and throw the edit away.
    recorder.answers = {IDNO};
    fileAnswers = {path};

    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_OPEN));

    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.front().open);
    EXPECT_EQ(requests.front().title, QStringLiteral("Open"));
    EXPECT_EQ(requests.front().filters.value(0), QStringLiteral("Orrel Files (*.orv)"));
    EXPECT_EQ(Doc(), doc);
    EXPECT_EQ(doc->m_strText, QStringLiteral("from file"));
    // Serialize stores the text twice and loads the copies into two members, so a match here shows
    // that the file was read through to its second part.
    EXPECT_EQ(doc->m_strSecond, QStringLiteral("from file"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);
    // One update from Start() and one from opening the file.
    EXPECT_EQ(View()->m_nInitialUpdates, 2);
    EXPECT_EQ(recorder.boxes.size(), 1);  // the save prompt only
}

TEST_F(DocTemplateTest, OpeningAMissingFileReportsItAndKeepsTheDocument)
{
    Start();
    Doc()->m_strText = QStringLiteral("kept");
    const QString missing = Path(QStringLiteral("missing.orv"));
    // The text was assigned without setting the modified flag, so no save prompt comes first and
    // the one box counted below is the error report.
    EXPECT_EQ(app->OpenDocumentFile(missing), nullptr);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(recorder.boxes.front().text.startsWith(missing + QStringLiteral(" was not found.")))
        << recorder.boxes.front().text.toStdString();
    EXPECT_EQ(Doc()->m_strText, QStringLiteral("kept"));
    EXPECT_EQ(View()->m_nInitialUpdates, 1);
}

TEST_F(DocTemplateTest, ATruncatedFileIsReportedAndLeavesANewDocument)
{
    Start();
    const QString path = Path(QStringLiteral("short.orv"));
    {
        // The inner scope closes the file, so its three bytes are on disk before the document
        // tries to read them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The literal is split because a and b are hexadecimal digits too: written as one string,
        // they would be taken into the \x escape.
        file.write("\x05" "ab", 3);  // five characters announced, two present
    }
    EXPECT_EQ(app->OpenDocumentFile(path), nullptr);
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.front().text, QStringLiteral("An attempt was made to access %1 past its end.").arg(path));
    // The document must show no trace of the failed file: neither its name, nor its path, nor an
    // entry in the recent list.
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("Untitled"));
    EXPECT_TRUE(Doc()->GetPathName().isEmpty());
    EXPECT_TRUE(app->GetRecentFileList()->Files().isEmpty());
}

TEST_F(DocTemplateTest, StartingWithAFileThatCannotBeOpenedFails)
{
    // Start() is left out on purpose. The command itself has to create the document and frame, so
    // the checks below can show that a failed open leaves neither of them behind, and no main
    // window.
    CCommandLineInfo info;
    info.ParseArguments({Path(QStringLiteral("nothere.orv"))});
    EXPECT_FALSE(app->ProcessShellCommand(info));
    EXPECT_EQ(docTemplate->GetOnlyDocument(), nullptr);
    EXPECT_EQ(docTemplate->GetFrame(), nullptr);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(recorder.boxes.size(), 1);
}

TEST_F(DocTemplateTest, AFrameThatFailsToCreateFailsTheStart)
{
    // KitFrame::OnCreate runs the base class first and then returns -1, so the failure comes when
    // the frame is already partly set up.
    KitFrame::m_bFailCreate = true;
    CCommandLineInfo info;
    // An info that has parsed nothing asks for File New, the default command.
    EXPECT_FALSE(app->ProcessShellCommand(info));
    EXPECT_EQ(docTemplate->GetOnlyDocument(), nullptr);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
}

TEST_F(DocTemplateTest, PrintSwitchOpensHiddenRoutesPrintDirectAndEnds)
{
    Start();
    const QString path = SavedFile(QStringLiteral("print.orv"), QStringLiteral("q"));
    // The old template pointer must not be used after this point, so a new template is made and
    // registered below before Doc() or Frame() is called again.
    app.reset();  // a fresh process
    app = std::make_unique<KitApp>();
    docTemplate = MakeKitTemplate();
    app->AddDocTemplate(docTemplate);

    int printed = 0;
    // Replaces real printing with a counter, which shows that the command was routed and how
    // often.
    app->MapCommand(ID_FILE_PRINT_DIRECT, [&] { ++printed; });
    // The default printer: a PDF file.
    CWinApp::s_printerLocator = [](QPrinter& printer, const QString& name) {
        // Accepts only the empty name, meaning the default printer, which is what /p without a
        // printer name asks for. The output goes to a file, so no real printer is needed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(TestEnv::Root() + QStringLiteral("/print.pdf"));
        return name.isEmpty();
    };
    CCommandLineInfo info;
    info.ParseArguments({QStringLiteral("/p"), path});
    // FALSE means here that the program should end, not that printing failed. Failed starts return
    // the same value, so only the counter and the loaded text below prove success.
    EXPECT_FALSE(app->ProcessShellCommand(info));
    // Static like the dialog hook, so it is cleared before another test can use it.
    CWinApp::s_printerLocator = nullptr;
    EXPECT_EQ(printed, 1);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_EQ(Doc()->m_strText, QStringLiteral("q"));
}

struct SaveFaultCase {
    const char* name;
    StoreFault fault;
    int boxes;  // the framework's own reports
};

class FailedSaveTest : public DocTemplateTest, public ::testing::WithParamInterface<SaveFaultCase> {};

// Serialize writes the first copy of the text before the fault strikes, so each case fails with a
// save already under way rather than before it began.
TEST_P(FailedSaveTest, LeavesTheOldFileByteForByte)
{
    const SaveFaultCase& c = GetParam();
    Start();
    const QString path = SavedFile(QStringLiteral("old.orv"), QStringLiteral("old content"));
    const QByteArray before = ReadBytes(path);
    ASSERT_FALSE(before.isEmpty());

    Doc()->m_strText = QStringLiteral("new content that must not land");
    Doc()->SetModifiedFlag();
    // Set only after SavedFile, whose own save has to succeed to give the old content.
    Doc()->m_fault = c.fault;
    EXPECT_FALSE(Doc()->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(Doc()->IsModified());
    // Both exceptions are reported once. An aborted archive fails the save silently, so its case
    // expects no box.
    EXPECT_EQ(recorder.boxes.size(), c.boxes);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.orv")});
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSaveTest,
                         ::testing::Values(SaveFaultCase{"FileException", StoreFault::fileException, 1},
                                           SaveFaultCase{"OtherException", StoreFault::otherException, 1},
                                           SaveFaultCase{"Aborted", StoreFault::abort, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write refused on the way (here by the file-size limit) fails the save even when the
// document got over it and the last flush went through: the box says why, not that the
// file's place was refused.
TEST_F(DocTemplateTest, AWriteThatFailedBeforeTheLastFlushFailsTheSave)
{
    Start();
    const QString path = SavedFile(QStringLiteral("limit.orv"), QStringLiteral("old content"));
    const QByteArray before = ReadBytes(path);
    Doc()->m_strText = QStringLiteral("new");
    Doc()->SetModifiedFlag();
    // Serialize writes "new" twice and then 64 * 1024 more characters, far over the 4096 bytes
    // allowed below. It swallows the exception and returns normally, so the save can fail only if
    // the earlier write error is remembered.
    Doc()->m_fault = StoreFault::writeFailureCaught;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges. Passing the limit also raises SIGXFSZ, whose default
    // action ends the process, so the test relies on that signal not taking its default course.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later, because the limit holds for the whole process and has
    // to be lifted before anything else writes a file.
    const BOOL result = Doc()->OnSaveDocument(path);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(result);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(Doc()->IsModified());
    ASSERT_EQ(recorder.boxes.size(), 1);
    // The second line is the system's own text for the error, which tells this failure apart from
    // a full disk or a refused path.
    EXPECT_EQ(recorder.boxes.front().text,
              QStringLiteral("An unexpected error occurred while accessing %1.\nFile too large").arg(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("limit.orv")});
}

TEST_F(DocTemplateTest, SaveIntoAReadOnlyFolderLeavesTheOldFile)
{
    Start();
    // A read-only file system stops root as well; where mounting is refused, a folder
    // without write permission stops other users.
    const QString folder = Path(QStringLiteral("ro"));
    ScratchMount mount;
    QString why;
    // Mounting needs rights the user may lack, so a refusal is not a failure; it selects the
    // permission bits further down instead.
    const bool mounted = mount.Mount(folder, 64, why);
    // Also succeeds when the folder exists already, so it serves both the mounted case and the
    // plain folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The old file has to be written while the folder still accepts it.
    const QString path = SavedFile(QStringLiteral("ro/ro.orv"), QStringLiteral("old"));
    const QByteArray before = ReadBytes(path);
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (mounted) {
        ASSERT_TRUE(mount.MakeReadOnly(why)) << why.toStdString();
    } else {
        // Read and execute stay, so the folder can still be listed and entered; only creating,
        // renaming and removing entries in it is refused.
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Permission bits do not stop root. If the folder is still writable the save would
        // succeed, so the test is skipped, after the bits are restored for the clean-up of the
        // scratch folder.
        if (access(QFile::encodeName(folder).constData(), W_OK) == 0) {
            QFile::setPermissions(folder, writable);
            GTEST_SKIP() << "no read-only file system (" << why.toStdString()
                         << ") and this user may write into folders without write permission";
        }
    }
    Doc()->m_strText = QStringLiteral("new");
    Doc()->SetModifiedFlag();
    EXPECT_FALSE(Doc()->DoSave(path));
    // Write permission comes back before the checks, so a failed assertion cannot leave a folder
    // that the clean-up is unable to empty.
    if (!mounted)
        QFile::setPermissions(folder, writable);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(Doc()->IsModified());
    ASSERT_FALSE(recorder.boxes.isEmpty());
    // Compares the beginning only, since a report may go on with a reason on the next line.
    EXPECT_TRUE(recorder.boxes.front().text.startsWith(QStringLiteral("Access to %1 was denied.").arg(path)))
        << recorder.boxes.front().text.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("ro.orv")});
}

struct FullDiskCase {
    const char* name;
    qint64 spaceLeft;  // bytes free when Save starts
    int length;        // characters of the document's text (written twice)
};

class FullDiskTest : public DocTemplateTest, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskTest, SaveSaysTheDiskIsFullAndKeepsTheOldFile)
{
    const FullDiskCase& c = GetParam();
    Start();
    ScratchMount disk;
    QString why;
    if (!disk.Mount(Path(QStringLiteral("disk")), 64, why))
        GTEST_SKIP() << "no small disk to fill: " << why.toStdString();
    const QString path = SavedFile(QStringLiteral("disk/full.orv"), QStringLiteral("old content"));
    // SavedFile does not set the path. Without it File Save would open Save As, and the check for
    // no dialog requests below would fail.
    Doc()->SetPathName(path);
    const QByteArray before = ReadBytes(path);
    // Filled only after the old file is in place, leaving the given number of bytes for the new
    // content.
    ASSERT_TRUE(disk.Fill(c.spaceLeft, why)) << why.toStdString();

    Doc()->m_strText = QString(c.length, QLatin1Char('n'));
    Doc()->SetModifiedFlag();
    // TRUE says that the command found a handler, not that the save worked; the failure shows in
    // the box and in the modified flag.
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));

    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_TRUE(requests.isEmpty());  // Save did not turn into Save As
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(recorder.boxes.front().text.startsWith(QStringLiteral("The disk is full while accessing %1.").arg(path)))
        << recorder.boxes.front().text.toStdString();
    EXPECT_EQ(recorder.boxes.front().icon, MB_ICONEXCLAMATION);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(disk.Folder()).entryList(QDir::Files), (QStringList{QStringLiteral("fill"), QStringLiteral("full.orv")}));
}

// Each text is stored twice, so it needs at least double its length: 2000 bytes with none free,
// 18000 with 4096 free, and 81920 with 16384 free. A changed case must keep the need above the
// space, or the save will succeed.
INSTANTIATE_TEST_SUITE_P(Documents, FullDiskTest,
                         ::testing::Values(FullDiskCase{"SmallOnAFullDisk", 0, 1000},
                                           FullDiskCase{"SomeSpaceLeft", 4 * 1024, 9000},
                                           FullDiskCase{"LargerThanTheWriteBuffer", 16 * 1024, 40 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocTemplateTest, SaveWhoseFileCannotBeReplacedAtTheEndIsReported)
{
    Start();
    const QString path = SavedFile(QStringLiteral("taken.orv"), QStringLiteral("old"));
    Doc()->SetPathName(path);
    // While the new content is written, a folder takes the file's place: the content is
    // all on disk, and only the last step, putting it in place, fails.
    Doc()->m_onStore = [path] {
        // Runs at the start of Serialize, when the save has its output open already. Removing the
        // old file does not hurt the new content, which is written elsewhere first and moved into
        // place at the end.
        QFile::remove(path);
        QDir().mkdir(path);
    };
    Doc()->m_strText = QStringLiteral("new");
    Doc()->SetModifiedFlag();
    EXPECT_FALSE(Doc()->DoSave(path));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(Doc()->IsModified());
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(recorder.boxes.front().text.startsWith(
        QStringLiteral("Access to %1 was denied.").arg(path)))
        << recorder.boxes.front().text.toStdString();
    // The filter leaves out folders, so the one now standing at the path is not listed, and an
    // empty result means that the temporary file was removed too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DocTemplateTest, SaveIntoAMissingFolderIsReported)
{
    Start();
    Doc()->m_strText = QStringLiteral("x");
    Doc()->SetModifiedFlag();
    const QString path = Path(QStringLiteral("no/such/folder/x.orv"));
    EXPECT_FALSE(Doc()->DoSave(path));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_TRUE(recorder.boxes.front().text.startsWith(QStringLiteral("All or part of the path %1 is not valid.").arg(path)));
    EXPECT_TRUE(Doc()->IsModified());
    // A failed save must not give the document a name; otherwise the next Save would go to the bad
    // path without asking.
    EXPECT_TRUE(Doc()->GetPathName().isEmpty());
}

TEST_F(DocTemplateTest, RecentFileCommandsOpenTheFileAndDropOneThatIsGone)
{
    Start();
    const QString first = SavedFile(QStringLiteral("first.orv"), QStringLiteral("one"));
    // Setting the path also puts the file at the head of the recent list, so after both files the
    // order is second, first.
    Doc()->SetPathName(first);
    const QString second = SavedFile(QStringLiteral("second.orv"), QStringLiteral("two"));
    Doc()->SetPathName(second);
    EXPECT_EQ(app->GetRecentFileList()->Files(), (QStringList{second, first}));

    // The command for the first entry plus 1 is the second entry, first.orv. Opening it moves it
    // to the head, which swaps the two.
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(Doc()->m_strText, QStringLiteral("one"));
    EXPECT_EQ(app->GetRecentFileList()->Files(), (QStringList{first, second}));

    ASSERT_TRUE(QFile::remove(second));
    // After the swap the same command means second.orv, now deleted. The user gets one report, the
    // entry leaves the list, and the open document is untouched.
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(app->GetRecentFileList()->Files(), QStringList{first});
    EXPECT_EQ(Doc()->m_strText, QStringLiteral("one"));
}

struct SpecialFileCase {
    const char* name;
    SpecialFile::Kind kind;
};

const auto kSpecialFiles = ::testing::Values(SpecialFileCase{"Pipe", SpecialFile::pipe},
                                             SpecialFileCase{"Folder", SpecialFile::folder},
                                             SpecialFileCase{"Device", SpecialFile::device});

class NotARegularFileTest : public DocTemplateTest, public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(NotARegularFileTest, OpenAndTheRecentFileListReportItAndKeepTheDocument)
{
    Start();
    // Made in the scratch folder. Keep the object alive to the end of the test, as the path refers
    // to what it made.
    const SpecialFile special(GetParam().kind, dir.path());
    const QString path = special.Path();
    // Not every kind can be made everywhere; a device node, for one, usually needs root.
    if (path.isEmpty())
        GTEST_SKIP() << "cannot make it here: " << special.Why().toStdString();
    const QString expected = QStringLiteral("Access to %1 was denied.\nIt is not a regular file.").arg(path);
    Doc()->m_strText = QStringLiteral("kept");

    fileAnswers = {path};
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_OPEN));
    ASSERT_EQ(recorder.boxes.size(), 1);
    EXPECT_EQ(recorder.boxes.front().text, expected);

    // Added by hand, so that the second way of opening, through the recent list, meets the same
    // file. It must give the same report and also drop the entry.
    app->AddToRecentFileList(path);
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_MRU_FILE1));
    ASSERT_EQ(recorder.boxes.size(), 2);
    EXPECT_EQ(recorder.boxes.back().text, expected);
    EXPECT_TRUE(app->GetRecentFileList()->Files().isEmpty());

    EXPECT_EQ(Doc()->m_strText, QStringLiteral("kept"));
    EXPECT_EQ(Doc()->GetTitle(), QStringLiteral("Untitled"));
    // Still the update from Start(): neither refused open may refresh the views.
    EXPECT_EQ(View()->m_nInitialUpdates, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFileTest, kSpecialFiles,
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocTemplateTest, ClosingTheFrameAsksAndCancelKeepsItOpen)
{
    Start();
    Doc()->SetModifiedFlag();
    recorder.answers = {IDCANCEL};
    EXPECT_FALSE(Frame()->close());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Doc()->m_nClose, 0);

    // Cancel left the document modified, so closing asks a second time. No then lets the close go
    // through, which makes two boxes in all and one OnCloseDocument.
    recorder.answers = {IDNO};
    EXPECT_TRUE(Frame()->close());
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_EQ(Doc()->m_nClose, 1);
    EXPECT_EQ(recorder.boxes.size(), 2);
}

TEST_F(DocTemplateTest, ClosingTheFrameClosesTheModelessWindowsItOwns)
{
    Start();
    // A dialog with a parent is still a window of its own, owned by the frame. Closing hides it
    // without deleting it, so the pointer can be used after the frame has closed.
    auto* find = new QDialog(Frame());
    find->show();
    ASSERT_TRUE(find->isVisible());
    EXPECT_TRUE(Frame()->close());
    EXPECT_FALSE(find->isVisible());
}

TEST_F(DocTemplateTest, ExitClosesTheMainWindow)
{
    Start();
    EXPECT_TRUE(Frame()->SendCommand(ID_APP_EXIT));
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_EQ(Doc()->m_nClose, 1);
}

TEST_F(DocTemplateTest, DestroyingTheFrameDetachesItsViewsFromTheDocument)
{
    Start();
    KitDoc* doc = Doc();
    ASSERT_EQ(doc->GetViews().size(), 1);
    // Deletes the frame directly, without the close prompt, and its child views go with it. Each
    // view must take itself off the document's list, or the next File New would update a destroyed
    // view.
    delete Frame();
    EXPECT_TRUE(doc->GetViews().isEmpty());
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(docTemplate->GetFrame(), nullptr);
    // The next File New makes a new frame for the same document.
    app->OnFileNew();
    ASSERT_NE(Frame(), nullptr);
    // The document outlives its frame and is used again; the single view counted below belongs to
    // the new frame.
    EXPECT_EQ(Doc(), doc);
    EXPECT_EQ(doc->GetViews().size(), 1);
}

}  // namespace
