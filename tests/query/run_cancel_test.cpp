// Cancelling a run whose driver works long before its first row: SQLite does it inside the
// first fetch, PostgreSQL and MariaDB inside the execute. However the cancel comes, the run
// ends as a cancelled run, with the driver's reasons, and the connection goes on serving.

#include "query/run_fixture.h"

#include "framework/afxres.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"
#include "query/runlock.h"
#include "support/waituntil.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Counts to a hundred million before its one row: many seconds of work in the first fetch.
const char kSqliteCount[] =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 100000000) SELECT count(*) FROM n";

enum class Press { Escape, Button, CloseWindow, Exit };

class RunCancelFixture : public RunFixture {
protected:
    void ShowFrame()
    {
        frame->statusBar();
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        view->m_editQuery->setFocus();
    }

    QPushButton* CancelButton() const { return frame->statusBar()->findChild<QPushButton*>(QStringLiteral("cancelRun")); }

    void DoPress(Press press)
    {
        switch (press) {
        case Press::Escape:
            QTest::keyClick(view->m_editQuery, Qt::Key_Escape);
            break;
        case Press::Button:
            if (QPushButton* button = CancelButton())
                QTest::mouseClick(button, Qt::LeftButton);
            break;
        case Press::CloseWindow:
            frame->close();
            break;
        case Press::Exit:
            frame->SendCommand(ID_APP_EXIT);
            break;
        }
        pressed = true;
    }

    // Presses once `condition` holds in the run's loop, `delayMs` later.
    void PressWhen(Press press, std::function<bool()> condition, int delayMs = 0)
    {
        WhenInLoop(frame, std::move(condition), [this, press, delayMs] {
            QTimer::singleShot(delayMs, frame, [this, press] { DoPress(press); });
        });
    }

    // The run stopped by the cancel, with the driver's reasons for the interrupted call.
    void ExpectCancelledWithReason(const QString& reason)
    {
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(Messages().startsWith(QStringLiteral("Cancelled after 0 rows.\n"))) << Messages().toStdString();
        EXPECT_TRUE(Messages().contains(reason)) << Messages().toStdString();
        EXPECT_EQ(Rows(), QList<QStringList>());
        EXPECT_EQ(RowCount(), QStringLiteral("0"));
        EXPECT_EQ(CancelButton(), nullptr);
        EXPECT_EQ(AfxWaitCursorDepth(), 0);
    }

    void ExpectConnectionServes()
    {
        Run(QStringLiteral("SELECT 'after'"));
        EXPECT_EQ(Rows(), QList<QStringList>{{"after"}});
        EXPECT_EQ(Messages(), QString());
    }

    bool pressed = false;
};

// --- SQLite: the work is in the first fetch -------------------------------------------------

struct SqliteCase {
    const char* name;
    Press press;
    bool rowsets;
};

class SqliteCancel : public RunCancelFixture, public ::testing::WithParamInterface<SqliteCase> {
protected:
    void SetUp() override
    {
        SetRowArrayFetch(GetParam().rowsets);
        RunCancelFixture::SetUp();
    }
    void TearDown() override
    {
        RunCancelFixture::TearDown();
        SetRowArrayFetch(true);
    }
};

TEST_P(SqliteCancel, AFetchThatWorksLongBeforeItsFirstRowStops)
{
    ConnectSqlite(QStringLiteral("CREATE TABLE unused (x INTEGER);\n"));
    ShowFrame();
    const bool closes = GetParam().press == Press::CloseWindow || GetParam().press == Press::Exit;
    if (closes) {
        app->m_pMainWnd = frame;
        recorder.answers = {IDNO};  // the save prompt once the run is over
    }
    // The statement has been executed and the fetch of its one row is under way.
    PressWhen(GetParam().press, [this] { return frame->GetMessageText() == QStringLiteral("Fetching rows: 0"); });
    Run(QString::fromLatin1(kSqliteCount));

    ExpectCancelledWithReason(QStringLiteral("interrupted"));
    EXPECT_EQ(ColumnCount(), QStringLiteral("1"));
    EXPECT_EQ(BoxTexts(), QStringList());  // the run ends before anything is asked
    if (closes) {
        // The window closes once the run is over.
        EXPECT_TRUE(WaitUntil([this] { return !frame->isVisible(); }));
        app->m_pMainWnd = nullptr;
        return;
    }
    EXPECT_TRUE(frame->isVisible());
    ExpectConnectionServes();
}

INSTANTIATE_TEST_SUITE_P(Presses, SqliteCancel,
                         ::testing::Values(SqliteCase{"Escape_Rowsets", Press::Escape, true},
                                           SqliteCase{"Escape_Cells", Press::Escape, false},
                                           SqliteCase{"Button_Rowsets", Press::Button, true},
                                           SqliteCase{"Button_Cells", Press::Button, false},
                                           SqliteCase{"CloseWindow", Press::CloseWindow, true},
                                           SqliteCase{"Exit", Press::Exit, false}),
                         [](const ::testing::TestParamInfo<SqliteCase>& info) { return std::string(info.param.name); });

// Rows arriving all the while: the cancel comes during one fetch or another, or between
// them. The rows fetched before it stay listed and counted; several runs, for the cancel
// to meet the driver at different points of its fetch.
TEST_P(SqliteCancel, AFetchOfRowAfterRowStopsWithTheRowsSoFar)
{
    if (GetParam().press != Press::Escape)
        GTEST_SKIP() << "one press is enough here";
    ConnectSqlite(QStringLiteral("CREATE TABLE unused (x INTEGER);\n"));
    ShowFrame();
    const QString sql = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 50000000) SELECT x FROM c");
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        pressed = false;
        PressWhen(Press::Escape, [this] { return view->m_listResults->model()->rowCount() > 0; }, attempt * 7);
        Run(sql);
        ASSERT_TRUE(pressed);
        const QList<QStringList> rows = Rows();
        ASSERT_FALSE(rows.isEmpty());
        ASSERT_LT(rows.size(), 50000000);
        EXPECT_TRUE(Messages().startsWith(QStringLiteral("Cancelled after %1 rows.").arg(rows.size())))
            << Messages().toStdString();
        EXPECT_EQ(RowCount(), QString::number(rows.size()));
        EXPECT_EQ(rows.back(), QStringList{QString::number(rows.size())});
    }
    ExpectConnectionServes();
}

// --- PostgreSQL and MariaDB: the work is in the execute --------------------------------------

struct ServerCase {
    const char* name;
    enum { Pg, PgDeclareFetch, MariaDb } server;
    const char* sql;
    const char* reason;  // in the driver's records
};

class ServerCancel : public RunCancelFixture, public ::testing::WithParamInterface<ServerCase> {};

TEST_P(ServerCancel, AStatementThatWorksLongBeforeItsFirstRowStops)
{
    const ServerCase& c = GetParam();
    if (c.server == ServerCase::MariaDb) {
        ORRELIN_REQUIRE_MARIADB();
        ConnectMariaDb();
    } else {
        // A statement the cancel fails to stop ends within seconds all the same.
        ConnectPg({{"UseDeclareFetch", c.server == ServerCase::PgDeclareFetch ? "1" : "0"},
                   {"ConnSettings", "SET statement_timeout = 20000"}});
    }
    ShowFrame();
    Run(QStringLiteral("SELECT 'before'"));
    ASSERT_EQ(RowCount(), QStringLiteral("1"));
    recorder.Clear();
    // Once the statement is on its way to the server.
    PressWhen(Press::Escape, [this] { return CancelButton() != nullptr; }, 300);
    Run(QString::fromLatin1(c.sql));

    ExpectCancelledWithReason(QString::fromLatin1(c.reason));
    EXPECT_EQ(recorder.beeps, 1);
    ExpectConnectionServes();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerCancel,
    ::testing::Values(
        ServerCase{"PgSleep", ServerCase::Pg, "SELECT pg_sleep(60), 'done'", "canceling statement due to user request"},
        ServerCase{"PgAggregate", ServerCase::Pg, "SELECT count(*) FROM generate_series(1, 2000000000)",
                   "canceling statement due to user request"},
        ServerCase{"PgDeclareFetchSleep", ServerCase::PgDeclareFetch, "SELECT pg_sleep(60), 'done'",
                   "canceling statement due to user request"},
        ServerCase{"PgDeclareFetchAggregate", ServerCase::PgDeclareFetch,
                   "SELECT count(*) FROM generate_series(1, 2000000000)", "canceling statement due to user request"},
        ServerCase{"MariaDbSleep", ServerCase::MariaDb, "SELECT SLEEP(60), 'done'", "Query execution was interrupted"},
        ServerCase{"MariaDbJoin", ServerCase::MariaDb,
                   "SELECT count(*) FROM seq_1_to_100000 a, seq_1_to_100000 b WHERE a.seq * b.seq % 7 = 3",
                   "Query execution was interrupted"}),
    [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

// --- what is left of a run after its rows ---------------------------------------------------

// The release of the statement (which takes long for a large result) is no longer the
// run's to cancel: the Cancel button has gone by then.
TEST_F(RunCancelFixture, TheCancelButtonGoesBeforeTheStatementIsReleased)
{
    ConnectFault(QStringLiteral("CREATE TABLE t (x INTEGER);\nINSERT INTO t VALUES (1), (2), (3);\n"),
                 {{"FaultWhen", QStringLiteral("FROM t")}, {"FaultFreeDelay", QStringLiteral("1500")}});
    ShowFrame();
    bool running = true;
    bool sawRelease = false;
    bool buttonDuringRelease = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!running || RowCount() != QStringLiteral("3"))
            return;
        sawRelease = true;
        buttonDuringRelease = buttonDuringRelease || CancelButton() != nullptr;
    });
    poll.start(10);
    Run(QStringLiteral("SELECT x FROM t"));
    running = false;

    ASSERT_TRUE(sawRelease);
    EXPECT_FALSE(buttonDuringRelease);
    EXPECT_EQ(Rows(), (QList<QStringList>{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(Messages(), QString());
}

// Esc is the run's even where the focused widget takes Esc for itself, as a shortcut editor
// does: the lock sees the key before the widget's own shortcut handling.
TEST_F(RunCancelFixture, EscCancelsWhereTheFocusedWidgetWouldTakeItForItself)
{
    ConnectSqlite(QStringLiteral("CREATE TABLE unused (x INTEGER);\n"));
    ShowFrame();
    auto* keys = new QKeySequenceEdit(view);
    keys->show();
    keys->setFocus();
    ASSERT_TRUE(WaitUntil([keys] { return keys->hasFocus(); }));
    int cancels = 0;
    {
        RunLock lock(frame, {keys}, [&cancels] { ++cancels; });
        QTest::keyClick(keys, Qt::Key_Escape);
    }
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(keys->keySequence(), QKeySequence());
    delete keys;
}

}  // namespace
