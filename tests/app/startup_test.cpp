/*
 * Runs the program's start-up inside the test process with a chosen command line and checks what
 * it leaves behind: frame, views, document, exit code and message boxes. Start sets the arguments
 * and calls InitInstance; TearDown closes the frame before the application object goes. Derived
 * fixtures add unusual files, drops, automation switches and printing into PDF files. File
 * dialogs, print dialogs and printers are replaced through static hooks, which outlive a test and
 * so have to be cleared. The unreadable file case runs the built program as a process of its own,
 * because it may need another user.
 */
#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "app/splashwindow.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "framework/afx.h"
#include "framework/afxres.h"
#include "framework/doctemplate.h"
#include "framework/messageservice.h"
#include "framework/print/printdialogs.h"
#include "framework/recentfilelist.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"
#include "support/runprogram.h"
#include "support/specialfile.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One start of the program with the command line `arguments`.
class StartUpTest : public ::testing::Test {
protected:
    // Starting is left to the test, which may first have to write files, set hooks or change the
    // environment.
    void SetUp() override { m_app = std::make_unique<COrrelinApp>(); }

    void TearDown() override
    {
        // The hook is static, and a test's lambda may refer to locals that are gone by now, so it
        // is dropped before the program is closed.
        CWinApp::s_fileDialogAnswerer = nullptr;
        CloseProgram();
        // The splash is reached through static calls and does not belong to m_app, so it is
        // removed separately. Current() may be null, and delete then does nothing.
        delete CSplashWindow::Current();
        CSplashWindow::EnableSplash(FALSE);
    }

    // FALSE is not always a failure: --help, --version and a finished print job return it too.
    // GetStartExitCode() tells these apart, with 0 for success.
    BOOL Start(const QStringList& arguments)
    {
        m_app->m_arguments = arguments;
        return m_app->InitInstance();
    }

    // Closes the frame while the application still exists and then destroys the application. A
    // second call does nothing, which matters because some tests call it in a loop and TearDown
    // calls it once more.
    void CloseProgram()
    {
        if (m_app == nullptr)
            return;
        // The cast gives null when the start ended without a main window, and there is then
        // nothing to close.
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_app->m_pMainWnd))
            frame->close();
        m_app.reset();
    }

    // Null when the start made no main window; m_app itself must be set.
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(m_app->m_pMainWnd); }

    // Null when there is no document template or the template has no document, so tests assert the
    // result before using it.
    COrrelinDoc* Document() const
    {
        CDocTemplate* docTemplate = m_app->GetDocTemplate();
        return docTemplate != nullptr ? dynamic_cast<COrrelinDoc*>(docTemplate->GetOnlyDocument()) : nullptr;
    }

    // A file that cannot be opened reads as "<missing>", so it can never be mistaken for an empty
    // one in a comparison.
    static QByteArray ReadBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The boxes whose text starts with `start`.
    qsizetype BoxesStartingWith(const QString& start) const
    {
        return std::count_if(m_recorder.boxes.cbegin(), m_recorder.boxes.cend(),
                             [&](const MessageBoxRecord& box) { return box.text.startsWith(start); });
    }

    // Replaces a file of the same name under the test root. The path is returned even if the file
    // could not be opened for writing, and the trouble then shows when the test uses it.
    static QString WriteDocument(const QString& name, const QByteArray& bytes)
    {
        const QString path = TestEnv::Root() + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // Declared before m_app, so it exists before the application is made and is destroyed after
    // it.
    CMessageRecorder m_recorder;
    std::unique_ptr<COrrelinApp> m_app;
};

TEST_F(StartUpTest, AnOrdinaryStartMakesBothViewsOfOneDocument)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_NE(CSplashWindow::Current(), nullptr);

    auto* hidden = dynamic_cast<CTableView*>(m_app->m_pHiddenView);
    ASSERT_NE(hidden, nullptr);
    // In MFC, 59648 is the id of the first pane, by which a frame finds the view that fills its
    // client area. The hidden view has the next id, so the frame does not lay it out.
    EXPECT_EQ(hidden->GetDlgCtrlID(), 59649u);
    EXPECT_EQ(hidden->windowTitle(), QStringLiteral("AnyWindowName"));
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(hidden->GetParentFrame(), frame);

    auto* queryView = dynamic_cast<COrrelinView*>(frame->GetActiveView());
    ASSERT_NE(queryView, nullptr);
    EXPECT_EQ(queryView->GetDlgCtrlID(), 59648u);
    EXPECT_TRUE(queryView->isVisible());
    EXPECT_TRUE(queryView->m_bQueryViewShown);

    COrrelinDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(hidden->GetDocument(), doc);
    EXPECT_EQ(queryView->GetDocument(), doc);
    // Being hidden does not detach the view: the document still has it in its list and reaches it
    // through m_pTableView.
    EXPECT_TRUE(doc->GetViews().contains(hidden));
    EXPECT_EQ(doc->m_pTableView, hidden);
    EXPECT_EQ(doc->m_pQueryView, queryView);
    EXPECT_TRUE(frame->acceptDrops());
}

TEST_F(StartUpTest, AFileOnTheCommandLineIsTheDocumentTheSecondViewJoins)
{
    // Query "SELECT 42", data source "Nowhere": two counted strings.
    const QString path = WriteDocument(QStringLiteral("start.orv"), QByteArray("\x09SELECT 42\x07Nowhere"));
    // Each string in the file follows a byte with its length: 9 for "SELECT 42" and 7 for
    // "Nowhere".
    ASSERT_TRUE(Start({path}));
    COrrelinDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    // Canonical paths are compared because the same file can be spelled in different ways, for
    // instance through a symbolic link.
    EXPECT_EQ(QFileInfo(doc->GetPathName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    // Loaded before any view existed, then taken over by the query view.
    EXPECT_FALSE(doc->m_bPendingLoad);
    ASSERT_NE(doc->m_pQueryView, nullptr);
    EXPECT_EQ(doc->m_pQueryView->m_strQuery, QStringLiteral("SELECT 42"));
    ASSERT_NE(m_app->m_pHiddenView, nullptr);
    EXPECT_EQ(m_app->m_pHiddenView->GetDocument(), doc);
    EXPECT_EQ(doc->m_pTableView, m_app->m_pHiddenView);
}

TEST_F(StartUpTest, AFileThatCannotBeOpenedEndsTheStartWithoutTheSecondView)
{
    // The start ends before the second view is made, which is why m_pHiddenView is still null
    // afterwards.
    EXPECT_FALSE(Start({TestEnv::Root() + QStringLiteral("/missing.orv")}));
    EXPECT_EQ(m_app->m_pHiddenView, nullptr);
    EXPECT_EQ(m_app->GetStartExitCode(), 1);
    EXPECT_FALSE(m_recorder.boxes.isEmpty());  // the framework said why
}

// Supplies the test name suffixes. The switch has no default label, so a compiler can warn when a
// new kind has no case; the last return is for values outside the enumeration.
const char* KindName(SpecialFile::Kind kind)
{
    switch (kind) {
    case SpecialFile::pipe:
        return "Pipe";
    case SpecialFile::folder:
        return "Folder";
    case SpecialFile::device:
        return "Device";
    }
    return "";
}

// StartUpTest derives from plain Test, so the parameter interface is mixed in to make TEST_P
// possible.
class NotARegularFileStartTest : public StartUpTest, public ::testing::WithParamInterface<SpecialFile::Kind> {};

TEST_P(NotARegularFileStartTest, OnTheCommandLineIsReportedAndEndsTheStart)
{
    const SpecialFile special(GetParam(), TestEnv::Root());
    // An empty path means that the special file could not be made on this machine, which is a
    // reason to skip and not a failure.
    if (special.Path().isEmpty())
        GTEST_SKIP() << "cannot make it here: " << special.Why().toStdString();
    EXPECT_FALSE(Start({special.Path()}));
    EXPECT_EQ(m_app->GetStartExitCode(), 1);
    // Here the start stops without a frame. A regular file with unusable content, tested further
    // down, still leads to a running program with an untitled document.
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes.front().text,
              QStringLiteral("Access to %1 was denied.\nIt is not a regular file.").arg(special.Path()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFileStartTest,
                         ::testing::Values(SpecialFile::pipe, SpecialFile::folder, SpecialFile::device),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// A regular file that holds no document: nothing in it, or bytes that cannot be read (the
// process's own memory file fails every read at its start, for root too). The program
// starts with an untitled document and says why.
struct UnusableFileCase {
    // Also chooses how the file is made: "Empty" writes a file of zero bytes, and any other name
    // links to /proc/self/mem.
    const char* name;
    const char* box;  // with %1 for the path
};

// gtest finds this overload through the argument's namespace and prints the case by its name,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const UnusableFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnusableFileStartTest : public StartUpTest, public ::testing::WithParamInterface<UnusableFileCase> {};

TEST_P(UnusableFileStartTest, OnTheCommandLineIsReportedOnce)
{
    const UnusableFileCase& c = GetParam();
    QString path;
    // A string_view compares the characters; == on two const char pointers would compare
    // addresses.
    if (std::string_view(c.name) == "Empty") {
        path = WriteDocument(QStringLiteral("empty.orv"), QByteArray());
    } else {
        path = TestEnv::Root() + QStringLiteral("/unreadable.orv");
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), path));
    }
    ASSERT_TRUE(Start({path}));
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes.front().text, QString::fromLatin1(c.box).arg(path));
    COrrelinDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    // Without a path name the document is not tied to the unusable file, so the title and the
    // recent list must not mention it either.
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - Orrelin"));
    ASSERT_NE(doc->m_pQueryView, nullptr);
    EXPECT_EQ(doc->m_pQueryView->m_strQuery, QString());
    EXPECT_FALSE(m_app->GetRecentFileList()->Files().contains(path));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableFileStartTest,
    ::testing::Values(UnusableFileCase{"Empty", "An attempt was made to access %1 past its end."},
                      UnusableFileCase{"ReadFails",
                                       "A hardware input/output error was reported while accessing %1.\n"
                                       "Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file its user may not read: the real program, run as an unprivileged user where the
// tests run as root (to whom permission bits deny nothing), says so and ends.
TEST(UnreadableFileStart, TheProgramSaysSoAndEnds)
{
    // The X's are replaced to give a unique name, and the folder is deleted when `dir` goes out of
    // scope.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orrelin-unreadable-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const bool asRoot = geteuid() == 0;
    // 65534 is the id that Linux systems commonly give to the unprivileged user "nobody".
    constexpr uid_t kNobody = 65534;
    const QString home = dir.path() + QStringLiteral("/home");
    // The empty entry stands for the home folder itself. It comes first so that the folder gets
    // its mode and owner like the others, and is not merely created as a parent of /config.
    for (const char* sub : {"", "/config", "/data", "/cache", "/runtime", "/odbc"}) {
        const QString folder = home + QString::fromLatin1(sub);
        ASSERT_TRUE(QDir().mkpath(folder));
        // A runtime folder has to belong to its user and be closed to others, hence mode 0700
        // together with the change of owner below.
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0700), 0);
        if (asRoot)
            ASSERT_EQ(chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
    }
    // QTemporaryDir makes its folder for the owner alone. The other user must be able to pass
    // through it, so that the refusal comes from the file's own mode and not from the folder.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.path() + QStringLiteral("/secret.orv");
    // One length byte, 8 characters and the zero length of an empty data source name make 10
    // bytes. The size is given because the literal alone would stop at the zero byte.
    const QByteArray bytes("\x08SELECT 1\x00", 10);
    {
        // The file is closed at the end of this block, so its bytes are written before the mode is
        // changed and the program starts.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Mode 0 denies the owner as well, so the case also works when the tests do not run as root.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program gets a home, settings and data folders of its own, so it neither reads nor
    // changes those of the user who runs the tests.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("ODBCSYSINI"), home + QStringLiteral("/odbc"));
    env.insert(QStringLiteral("ODBCINI"), home + QStringLiteral("/.odbc.ini"));
    // Removed so that the program is not pointed at the session bus of the desktop the tests run
    // on.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const QString program = QStringLiteral(ORRELIN_PROGRAM);
    // setpriv changes the ids and then replaces itself with the program, so the exit code seen
    // here is the program's own. --clear-groups drops the supplementary groups of root, which a
    // change of user and group id alone would leave in place.
    const ProgramResult result =
        asRoot ? RunProgram(QStringLiteral("setpriv"),
                            {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                             QStringLiteral("--clear-groups"), QStringLiteral("--"), program, path},
                            env)
               : RunProgram(program, {path}, env);

    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    // On the offscreen platform nobody could close a message box, so the program writes its text
    // to the output, where it is sought.
    EXPECT_TRUE(result.output.contains(
        QStringLiteral("message box not shown (offscreen): Access to %1 was denied.").arg(path)))
        << result.output.toStdString();
    // Made readable again so that the test can compare the bytes and show that the program left
    // the file alone.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0600), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// A damaged file opened at start or over a named document.
class DamagedFileTest : public StartUpTest, public ::testing::WithParamInterface<bool> {};

// The parameter tells whether another document with a name is open first. In both cases the
// damaged file must lend its name to nothing, and Save must not write to it or to the file opened
// before.
TEST_P(DamagedFileTest, DoesNotBecomeTheDocumentsFile)
{
    const bool overNamedDocument = GetParam();
    // The query is there whole, the data source name is cut short.
    const QByteArray damaged("\x08SELECT 6\x06" "se", 12);
    // The last length byte promises 6 characters and 2 follow, so reading fails after the whole
    // query has been read: 1 + 8 + 1 + 2 = 12 bytes.
    const QString path = WriteDocument(QStringLiteral("cut.orv"), damaged);
    const QString named = WriteDocument(QStringLiteral("named.orv"), QByteArray("\x08SELECT 1\x00", 10));
    QList<CFileDialogRequest> requests;
    // Answers in place of the file dialog and keeps each request, so that the test can see how
    // often Save asked and which name it offered.
    CWinApp::s_fileDialogAnswerer = [&](const CFileDialogRequest& request) {
        requests.append(request);
        return QString();  // Cancel
    };
    if (overNamedDocument) {
        ASSERT_TRUE(Start({named}));
        // Damage does not make the result null: a document is still returned, without a path and
        // with what could be read.
        ASSERT_NE(m_app->OpenDocumentFile(path), nullptr);
    } else {
        ASSERT_TRUE(Start({path}));
    }

    // Counts just the boxes that begin with this text, so the message may go on after it.
    EXPECT_EQ(BoxesStartingWith(QStringLiteral("An attempt was made to access %1 past its end.").arg(path)), 1);
    COrrelinDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Untitled - Orrelin"));
    EXPECT_FALSE(m_app->GetRecentFileList()->Files().contains(path));
    // named.orv gets into the recent list only in the run that opened it.
    EXPECT_EQ(m_app->GetRecentFileList()->Files().contains(named), overNamedDocument);
    ASSERT_NE(doc->m_pQueryView, nullptr);
    EXPECT_EQ(doc->m_pQueryView->m_strQuery, QStringLiteral("SELECT 6"));

    // Save asks for a name; neither file is written.
    EXPECT_TRUE(Frame()->SendCommand(ID_FILE_SAVE));
    // Exactly one request, with `open` false, shows that Save turned into Save As because the
    // document has no path.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests.front().open);
    EXPECT_EQ(requests.front().fileName, QStringLiteral("Untitled.orv"));
    EXPECT_EQ(ReadBytes(path), damaged);
    EXPECT_EQ(ReadBytes(named), QByteArray("\x08SELECT 1\x00", 10));
}

INSTANTIATE_TEST_SUITE_P(Opened, DamagedFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "OverANamedDocument" : "AtStart"); });

TEST_F(StartUpTest, AFileDroppedOnTheFrameOpensAsTheDocument)
{
    ASSERT_TRUE(Start({}));
    const QString path = WriteDocument(QStringLiteral("dropped.orv"), QByteArray("\x08SELECT 7\x00", 10));
    QMimeData data;
    // File URLs in the mime data are what a file manager provides when a file is dragged.
    data.setUrls({QUrl::fromLocalFile(path)});
    CMainFrame* frame = Frame();
    // The drag is played by its two events, sent by hand. On the enter event the frame decides
    // whether it takes the data, and on the drop it opens the file.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    COrrelinDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(QFileInfo(doc->GetPathName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    ASSERT_NE(doc->m_pQueryView, nullptr);
    EXPECT_EQ(doc->m_pQueryView->m_strQuery, QStringLiteral("SELECT 7"));
}

TEST_F(StartUpTest, AFileOfAnotherKindDroppedOnTheFrameChangesNothing)
{
    ASSERT_TRUE(Start({}));
    COrrelinDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->m_pQueryView, nullptr);
    // Marks the open document: had the drop loaded the file, the query would read SELECT 7.
    doc->m_pQueryView->m_strQuery = QStringLiteral("SELECT 1");
    // The bytes are those of a valid document, so the .txt name is what must lead to the refusal.
    const QString path = WriteDocument(QStringLiteral("notes.txt"), QByteArray("\x08SELECT 7\x00", 10));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    CMainFrame* frame = Frame();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Sent although the enter event was refused, after which Qt would normally deliver no drop.
    // The drop handler therefore has to check the file by itself.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    EXPECT_EQ(doc->GetPathName(), QString());
    EXPECT_EQ(doc->m_pQueryView->m_strQuery, QStringLiteral("SELECT 1"));
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

// IDNO gives up the changes and opens the dropped file; IDCANCEL keeps the open document as it is.
struct DropAnswerCase {
    int answer;        // to "Save changes to ...?"
    bool opens;
};

class DropOnModifiedTest : public StartUpTest, public ::testing::WithParamInterface<DropAnswerCase> {};

TEST_P(DropOnModifiedTest, AModifiedDocumentIsOfferedForSavingFirst)
{
    ASSERT_TRUE(Start({}));
    COrrelinDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    const QString path = WriteDocument(QStringLiteral("next.orv"), QByteArray("\x08SELECT 8\x00", 10));
    // Set before the drop, because the question is answered while the event is being handled.
    m_recorder.answers = {GetParam().answer};
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &drop);

    // The count covers both events, so the user is asked exactly once for the whole drag.
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_TRUE(m_recorder.boxes.at(0).text.startsWith(QStringLiteral("Save changes to ")))
        << m_recorder.boxes.at(0).text.toStdString();
    EXPECT_EQ(m_recorder.boxes.at(0).type, UINT(MB_YESNOCANCEL));
    if (GetParam().opens) {
        EXPECT_EQ(QFileInfo(doc->GetPathName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        EXPECT_EQ(doc->m_pQueryView->m_strQuery, QStringLiteral("SELECT 8"));
    } else {
        EXPECT_EQ(doc->GetPathName(), QString());
        // Cancel must leave the changes marked as unsaved, or they could be lost later without a
        // question.
        EXPECT_TRUE(doc->IsModified());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DropOnModifiedTest,
                         ::testing::Values(DropAnswerCase{IDNO, true}, DropAnswerCase{IDCANCEL, false}));

TEST_F(StartUpTest, SwitchingTwiceBringsTheFirstViewBackWithItsPaneId)
{
    ASSERT_TRUE(Start({}));
    CMainFrame* frame = Frame();
    auto* queryView = dynamic_cast<COrrelinView*>(frame->GetActiveView());
    CView* tableView = m_app->m_pHiddenView;
    ASSERT_NE(queryView, nullptr);
    ASSERT_NE(tableView, nullptr);

    // SwitchView puts the given view into the frame and returns the one it replaced. The caller
    // has to store that in m_pHiddenView, or the next switch would start from the wrong view. The
    // two pane ids change places, so the shown view has 59648 each time.
    m_app->m_pHiddenView = m_app->SwitchView(m_app->m_pHiddenView);
    EXPECT_EQ(m_app->m_pHiddenView, queryView);
    EXPECT_EQ(frame->GetActiveView(), tableView);
    EXPECT_EQ(tableView->GetDlgCtrlID(), 59648u);
    EXPECT_EQ(queryView->GetDlgCtrlID(), 59649u);
    EXPECT_TRUE(tableView->isVisible());
    EXPECT_FALSE(queryView->isVisible());
    EXPECT_FALSE(queryView->m_bQueryViewShown);

    // The second switch must restore the state in full: active view, pane ids, visibility and the
    // m_bQueryViewShown flag.
    m_app->m_pHiddenView = m_app->SwitchView(m_app->m_pHiddenView);
    EXPECT_EQ(m_app->m_pHiddenView, tableView);
    EXPECT_EQ(frame->GetActiveView(), queryView);
    EXPECT_EQ(queryView->GetDlgCtrlID(), 59648u);
    EXPECT_EQ(tableView->GetDlgCtrlID(), 59649u);
    EXPECT_TRUE(queryView->isVisible());
    EXPECT_FALSE(tableView->isVisible());
    EXPECT_TRUE(queryView->m_bQueryViewShown);
}

class AutomationStartTest : public StartUpTest, public ::testing::WithParamInterface<const char*> {};

// The service starts for each spelling of the switches; with no session bus to offer the
// document on, it says so as when OLE would not start, and the process ends.
TEST_P(AutomationStartTest, WithoutASessionBusShowsNoSplashNoWindowAndFails)
{
    // The variable belongs to the whole test process, so the old value is kept for the tests that
    // follow.
    const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Points to a socket that does not exist, so connecting fails. Merely unsetting the variable
    // might not be enough, as D-Bus libraries can find a session bus in other ways.
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + TestEnv::Root() + "/no-bus").toUtf8());
    const BOOL started = Start({QString::fromLatin1(GetParam())});
    // Put back before the assertions, because a fatal one would leave the test early. qgetenv
    // gives an empty result for both an unset and an empty variable, and both are restored as
    // unset.
    if (oldAddress.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);

    EXPECT_FALSE(started);
    EXPECT_NE(m_app->GetStartExitCode(), 0);
    // The switches must turn the splash off altogether, not just close it after it has been shown.
    EXPECT_FALSE(CSplashWindow::IsEnabled());
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(m_app->m_pHiddenView, nullptr);
    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_EQ(m_recorder.boxes.at(0).text,
              QStringLiteral("OLE initialization failed.  Make sure that the OLE libraries are the correct version."));
    EXPECT_EQ(m_recorder.boxes.at(0).caption, QStringLiteral("Orrelin"));
    EXPECT_EQ(m_recorder.boxes.at(0).helpId, 100u);
}

// The switches count with a slash or a dash in front and without regard to case.
INSTANTIATE_TEST_SUITE_P(Switches, AutomationStartTest,
                         ::testing::Values("/Embedding", "/Automation", "-Embedding", "/automation"));

TEST_F(StartUpTest, HelpOffersOnlyWhatTheProgramDoes)
{
    // Text still in the C library's buffer would otherwise be written later and end up in the
    // captured output.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(Start({QStringLiteral("--help")}));
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(out.empty());
    // The blank after /p matters: without it, /pt alone would satisfy the search for both
    // switches.
    for (const char* word : {"/p ", "/pt ", "/Automation", "/Embedding", "Orrelin.Document", "/Register",
                             "/Unregister"})
        EXPECT_NE(out.find(word), std::string::npos) << word << " not in:\n" << out;
}

TEST_F(StartUpTest, VersionAndHelpPrintAndEnd)
{
    struct Case {
        const char* argument;
        const char* startsWith;
    };
    for (const Case& c : {Case{"--version", "Orrelin " ORRELIN_VERSION "\n"}, Case{"--help", "Usage: orrelin"}}) {
        SCOPED_TRACE(c.argument);
        // A new application for each argument, so that an exit code of 0 cannot be left over from
        // the round before.
        m_app = std::make_unique<COrrelinApp>();
        std::fflush(stdout);
        ::testing::internal::CaptureStdout();
        const BOOL started = Start({QString::fromLatin1(c.argument)});
        // Pushes the program's buffered output into the capture before the capture is read.
        std::fflush(stdout);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(started);
        EXPECT_EQ(m_app->GetStartExitCode(), 0);
        // Searching backwards from position 0 can match just at the very beginning, so this is a
        // test for a prefix. Version text printed after some other line would fail it.
        EXPECT_EQ(out.rfind(c.startsWith, 0), 0u) << out;
        EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    }
}

TEST_F(StartUpTest, ANewDocumentPrintsAsUntitled)
{
    ASSERT_TRUE(Start({}));
    const QString pdf = TestEnv::Root() + QStringLiteral("/untitled.pdf");
    QFile::remove(pdf);
    // The application's own printer is redirected to a file before the command runs, since
    // printing directly shows no dialog in which a test could choose one.
    QPrinter* printer = m_app->GetPrinter();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    Frame()->SendCommand(ID_FILE_PRINT_DIRECT);
    QProcess process;
    // "-l 1" stops after the first page, and "-" sends the text to the standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    // The text is compared exactly, so an empty query may add nothing to the heading lines. The \f
    // at the end is the form feed that pdftotext writes after a page.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()),
              QStringLiteral("Orrelin Text\nTitle: Untitled\nDatabase:\n\n\f"));
}

// The print switches. A printer is a PDF file here: the tests name the printers that
// exist, and each prints into its own file.
class PrintSwitchTest : public StartUpTest {
protected:
    void SetUp() override
    {
        StartUpTest::SetUp();
        OdbcFixture::AddSqliteDataSource(QStringLiteral("sample"), OdbcFixture::MakeSampleDatabase());
        // The query's length is 0x11, or 17: 9 for "SELECT 42", 2 for the line break and 6 for
        // "FROM t". The name "sample" follows with its length of 6, and is the data source
        // registered above.
        m_document = WriteDocument(QStringLiteral("print.orv"), QByteArray("\x11SELECT 42\r\nFROM t\x06sample"));
    }

    void TearDown() override
    {
        // Cleared because it is static and would otherwise find PDF printers for the tests that
        // follow. The base class closes the program last.
        CWinApp::s_printerLocator = nullptr;
        OdbcFixture::RemoveAllDataSources();
        StartUpTest::TearDown();
    }

    // "" is the default printer; `folder` stands for a printer that cannot write.
    void InstallPdfPrinters(const QString& folder = TestEnv::Root())
    {
        // The folder is captured by value, since the function is called long after this method has
        // returned. Returning false means that there is no printer of that name.
        CWinApp::s_printerLocator = [folder](QPrinter& printer, const QString& name) {
            if (!name.isEmpty() && name != QLatin1String("Office PDF"))
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(folder + (name.isEmpty() ? QStringLiteral("/default.pdf")
                                                                : QStringLiteral("/office.pdf")));
            return true;
        };
        // Files from an earlier round could pass for the output of this one. They are removed from
        // the test root even when `folder` is another place, because the failure tests look there
        // to show that nothing was printed.
        QFile::remove(TestEnv::Root() + QStringLiteral("/default.pdf"));
        QFile::remove(TestEnv::Root() + QStringLiteral("/office.pdf"));
    }

    // If pdftotext cannot run or the file does not exist, the result is empty, and a count of the
    // expected text gives 0.
    static QString PdfText(const QString& pdf)
    {
        QProcess process;
        process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Comparing or printing the texts makes a failure show what an unexpected box said, where a
    // count would not.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const MessageBoxRecord& box : m_recorder.boxes)
            texts << box.text;
        return texts;
    }

    QString m_document;
};

TEST_F(PrintSwitchTest, PrintsTheQueryTextOnTheDefaultOrTheNamedPrinterAndEnds)
{
    struct Case {
        QStringList arguments;
        const char* pdf;
    };
    for (const Case& c : {Case{{QStringLiteral("/p"), m_document}, "default.pdf"},
                          Case{{QStringLiteral("/pt"), m_document, QStringLiteral("Office PDF")}, "office.pdf"}}) {
        SCOPED_TRACE(c.pdf);
        m_app = std::make_unique<COrrelinApp>();
        InstallPdfPrinters();
        // The recorder belongs to the fixture and serves both rounds, so boxes from the first must
        // not count in the second.
        m_recorder.Clear();
        // FALSE here means that the job is finished and no message loop is to follow; the exit
        // code of 0 marks it as a success.
        EXPECT_FALSE(Start(c.arguments));
        EXPECT_EQ(m_app->GetStartExitCode(), 0);
        EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join(u'|').toStdString();
        EXPECT_EQ(m_app->m_pHiddenView, nullptr);
        ASSERT_NE(Frame(), nullptr);
        // Printing does make a frame, but the user must not see it.
        EXPECT_FALSE(Frame()->isVisible());
        const QString text = PdfText(TestEnv::Root() + QLatin1Char('/') + QLatin1String(c.pdf));
        // The block has to occur twice in the whole output. The line break inside the query comes
        // out as a blank, so "SELECT 42\r\nFROM t" is expected on one line.
        EXPECT_EQ(text.count(QStringLiteral("Orrelin Text\nTitle: print.orv\nDatabase: sample\nSELECT 42 FROM t\n")), 2)
            << text.toStdString();
        CloseProgram();
    }
}

struct PrintFailureCase {
    const char* name;
    // "FILE" stands for the path of the document, which is not known until SetUp has written it.
    QStringList arguments;
    bool pdfPrinters;   // the tests' PDF printers, or the machine's own
    bool unwritable;    // the PDF printers cannot write their files
    QString message;
};

void PrintTo(const PrintFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

// A desktop's "Print To" action names no printer: the print dialog chooses it, and
// cancelling it prints nothing and ends with a status that is not 0.
TEST_F(PrintSwitchTest, PrintToWithNoPrinterNamedLetsThePrintDialogChoose)
{
    const QString pdf = TestEnv::Root() + QStringLiteral("/chosen.pdf");
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        // Removed in both rounds, so that the check after cancelling cannot find the file from the
        // accepted round.
        QFile::remove(pdf);
        m_app = std::make_unique<COrrelinApp>();
        int dialogs = 0;
        // Takes the place of the user. Accepting first redirects the dialog's own printer to a PDF
        // file, the way a user would pick a printer. The cast is unchecked and relies on the print
        // dialog being the one dialog that opens here, which the count of 1 supports.
        CPrintDialogs::s_answerer = [&](QDialog& dialog) {
            ++dialogs;
            if (!accept)
                return int(QDialog::Rejected);
            QPrinter* printer = static_cast<QPrintDialog&>(dialog).printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        };
        m_recorder.Clear();
        EXPECT_FALSE(Start({QStringLiteral("/pt"), m_document}));
        // The function refers to variables of this round, so it is cleared before they go out of
        // scope.
        CPrintDialogs::s_answerer = nullptr;
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join(u'|').toStdString();
        if (accept) {
            EXPECT_EQ(m_app->GetStartExitCode(), 0);
            EXPECT_EQ(PdfText(pdf).count(QStringLiteral("Orrelin Text\nTitle: print.orv\n")), 2);
        } else {
            // Cancelling shows no box, so the exit status is all that tells the caller that
            // nothing was printed.
            EXPECT_NE(m_app->GetStartExitCode(), 0);
            EXPECT_FALSE(QFile::exists(pdf));
        }
        CloseProgram();
    }
}

class PrintFailureTest : public PrintSwitchTest, public ::testing::WithParamInterface<PrintFailureCase> {};

TEST_P(PrintFailureTest, TheUserIsToldAndTheExitStatusIsNotZero)
{
    const PrintFailureCase& c = GetParam();
    // The machine's own printers: there are none where the tests run.
    if (!c.pdfPrinters && !QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    // A folder that does not exist keeps the PDF file from being created. The printer is found all
    // the same, so it is the printing that fails and not the search for a printer.
    if (c.pdfPrinters)
        InstallPdfPrinters(c.unwritable ? TestEnv::Root() + QStringLiteral("/no-such-folder") : TestEnv::Root());
    QStringList arguments = c.arguments;
    // Puts the real path in place of the word. No other argument in the table contains "FILE", so
    // printer names and switches stay as they are.
    arguments.replaceInStrings(QStringLiteral("FILE"), m_document);
    EXPECT_FALSE(Start(arguments));
    EXPECT_EQ(m_app->GetStartExitCode(), 1);
    // Compares the whole list, so a second box fails the test as surely as a wrong text.
    EXPECT_EQ(BoxTexts(), QStringList{c.message});
    EXPECT_EQ(m_app->m_pHiddenView, nullptr);
    // Nothing was printed.
    EXPECT_FALSE(QFile::exists(TestEnv::Root() + QStringLiteral("/default.pdf")));
    EXPECT_FALSE(QFile::exists(TestEnv::Root() + QStringLiteral("/office.pdf")));
}

// Where pdfPrinters is true, the locator knows just the default printer and "Office PDF", so
// "Basement", "-p" and "/Automation" are turned down by name. Where it is false no locator is set,
// and the outcome depends on the machine having no printers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintFailureTest,
    ::testing::Values(
        PrintFailureCase{"NoSuchPrinter", {"/pt", "FILE", "Basement"}, true, false,
                         "The printer \"Basement\" is not available."},
        PrintFailureCase{"PrintingFails", {"/p", "FILE"}, true, true,
                         "The document could not be printed: the printer did not take the job."},
        PrintFailureCase{"NoDefaultPrinter", {"/p", "FILE"}, false, false,
                         "There is no default printer. Set one up, or name a printer with /pt."},
        PrintFailureCase{"NoInstalledPrinterOfThatName", {"/pt", "FILE", "Office PDF"}, false, false,
                         "The printer \"Office PDF\" is not available."},
        // What a launcher's Print and Print To actions run when they are given no file.
        PrintFailureCase{"PrintWithNoFile", {"/p"}, true, false, "No file to print was named after /p."},
        PrintFailureCase{"PrintToWithNoFile", {"/pt"}, true, false, "No file to print was named after /pt."},
        // A printer's name is a name, whatever it begins with.
        PrintFailureCase{"PrinterNamedLikeADashSwitch", {"/pt", "FILE", "-p"}, true, false,
                         "The printer \"-p\" is not available."},
        PrintFailureCase{"PrinterNamedLikeASlashSwitch", {"/pt", "FILE", "/Automation"}, true, false,
                         "The printer \"/Automation\" is not available."}),
    [](const ::testing::TestParamInfo<PrintFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
