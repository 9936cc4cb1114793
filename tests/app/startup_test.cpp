#include "app/correlinapp.h"
#include "app/mainframe.h"
#include "app/splashwindow.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "framework/afx.h"
#include "framework/doctemplate.h"
#include "framework/messageservice.h"
#include "query/correlinview.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace {

// One start of the program with the command line `arguments`.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<COrrelinApp>(); }

    void TearDown() override
    {
        CloseProgram();
        delete CSplashWindow::Current();
        CSplashWindow::EnableSplash(FALSE);
    }

    BOOL Start(const QStringList& arguments)
    {
        m_app->m_arguments = arguments;
        return m_app->InitInstance();
    }

    void CloseProgram()
    {
        if (m_app == nullptr)
            return;
        if (auto* frame = dynamic_cast<CFrameWnd*>(m_app->m_pMainWnd))
            frame->close();
        m_app.reset();
    }

    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(m_app->m_pMainWnd); }

    COrrelinDoc* Document() const
    {
        CDocTemplate* docTemplate = m_app->GetDocTemplate();
        return docTemplate != nullptr ? dynamic_cast<COrrelinDoc*>(docTemplate->GetOnlyDocument()) : nullptr;
    }

    static QString WriteDocument(const QString& name, const QByteArray& bytes)
    {
        const QString path = TestEnv::Root() + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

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
    EXPECT_TRUE(doc->GetViews().contains(hidden));
    EXPECT_EQ(doc->m_pTableView, hidden);
    EXPECT_EQ(doc->m_pQueryView, queryView);
    EXPECT_TRUE(frame->acceptDrops());
}

TEST_F(StartUpTest, AFileOnTheCommandLineIsTheDocumentTheSecondViewJoins)
{
    // Query "SELECT 42", data source "Nowhere": two counted strings.
    const QString path = WriteDocument(QStringLiteral("start.orv"), QByteArray("\x09SELECT 42\x07Nowhere"));
    ASSERT_TRUE(Start({path}));
    COrrelinDoc* doc = Document();
    ASSERT_NE(doc, nullptr);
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
    EXPECT_FALSE(Start({TestEnv::Root() + QStringLiteral("/missing.orv")}));
    EXPECT_EQ(m_app->m_pHiddenView, nullptr);
    EXPECT_EQ(m_app->GetStartExitCode(), 1);
    EXPECT_FALSE(m_recorder.boxes.isEmpty());  // the framework said why
}

TEST_F(StartUpTest, AFileDroppedOnTheFrameOpensAsTheDocument)
{
    ASSERT_TRUE(Start({}));
    const QString path = WriteDocument(QStringLiteral("dropped.orv"), QByteArray("\x08SELECT 7\x00", 10));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    CMainFrame* frame = Frame();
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
    doc->m_pQueryView->m_strQuery = QStringLiteral("SELECT 1");
    const QString path = WriteDocument(QStringLiteral("notes.txt"), QByteArray("\x08SELECT 7\x00", 10));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    CMainFrame* frame = Frame();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    EXPECT_EQ(doc->GetPathName(), QString());
    EXPECT_EQ(doc->m_pQueryView->m_strQuery, QStringLiteral("SELECT 1"));
    EXPECT_TRUE(m_recorder.boxes.isEmpty());
}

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
    m_recorder.answers = {GetParam().answer};
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &drop);

    ASSERT_EQ(m_recorder.boxes.size(), 1);
    EXPECT_TRUE(m_recorder.boxes.at(0).text.startsWith(QStringLiteral("Save changes to ")))
        << m_recorder.boxes.at(0).text.toStdString();
    EXPECT_EQ(m_recorder.boxes.at(0).type, UINT(MB_YESNOCANCEL));
    if (GetParam().opens) {
        EXPECT_EQ(QFileInfo(doc->GetPathName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        EXPECT_EQ(doc->m_pQueryView->m_strQuery, QStringLiteral("SELECT 8"));
    } else {
        EXPECT_EQ(doc->GetPathName(), QString());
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

    m_app->m_pHiddenView = m_app->SwitchView(m_app->m_pHiddenView);
    EXPECT_EQ(m_app->m_pHiddenView, queryView);
    EXPECT_EQ(frame->GetActiveView(), tableView);
    EXPECT_EQ(tableView->GetDlgCtrlID(), 59648u);
    EXPECT_EQ(queryView->GetDlgCtrlID(), 59649u);
    EXPECT_TRUE(tableView->isVisible());
    EXPECT_FALSE(queryView->isVisible());
    EXPECT_FALSE(queryView->m_bQueryViewShown);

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
    const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + TestEnv::Root() + "/no-bus").toUtf8());
    const BOOL started = Start({QString::fromLatin1(GetParam())});
    if (oldAddress.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);

    EXPECT_FALSE(started);
    EXPECT_NE(m_app->GetStartExitCode(), 0);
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

INSTANTIATE_TEST_SUITE_P(Switches, AutomationStartTest,
                         ::testing::Values("/Embedding", "/Automation", "-Embedding", "/automation"));

TEST_F(StartUpTest, PrintingFromTheCommandLineSaysItIsNotThereAndFails)
{
    const QString path = WriteDocument(QStringLiteral("print.orv"), QByteArray("\x08SELECT 1\x00", 10));
    for (const QStringList& arguments : {QStringList{"/p", path}, QStringList{"/pt", path, "Some Printer"}}) {
        SCOPED_TRACE(arguments.constFirst().toStdString());
        m_app = std::make_unique<COrrelinApp>();
        m_recorder.boxes.clear();
        EXPECT_FALSE(Start(arguments));
        EXPECT_NE(m_app->GetStartExitCode(), 0);
        EXPECT_EQ(m_app->m_pMainWnd, nullptr);
        ASSERT_EQ(m_recorder.boxes.size(), 1);
        EXPECT_EQ(m_recorder.boxes.at(0).text, QStringLiteral("Printing from the command line is not available yet."));
        EXPECT_EQ(m_recorder.boxes.at(0).caption, QStringLiteral("Orrelin"));
    }
}

TEST_F(StartUpTest, HelpOffersOnlyWhatTheProgramDoes)
{
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(Start({QStringLiteral("--help")}));
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(out.empty());
    for (const char* word : {"/p ", "/pt", "print"})
        EXPECT_EQ(out.find(word), std::string::npos) << word << " in:\n" << out;
    for (const char* word : {"/Automation", "/Embedding", "Orrelin.Document", "/Register", "/Unregister"})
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
        m_app = std::make_unique<COrrelinApp>();
        std::fflush(stdout);
        ::testing::internal::CaptureStdout();
        const BOOL started = Start({QString::fromLatin1(c.argument)});
        std::fflush(stdout);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(started);
        EXPECT_EQ(m_app->GetStartExitCode(), 0);
        EXPECT_EQ(out.rfind(c.startsWith, 0), 0u) << out;
        EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    }
}

}  // namespace
