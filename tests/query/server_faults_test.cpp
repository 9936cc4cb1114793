// The program against a PostgreSQL server that goes away: stopped in the middle of a fetch,
// down or not answering at start-up, stopped before a catalog command, and a cancel racing
// the end of a result. The server is one of the test's own; the run's shared one stays up.

#include "support/programfixture.h"

#include "app/mainframe.h"
#include "common/resource.h"
#include "catalog/tableview.h"
#include "document/correlindoc.h"
#include "framework/afxres.h"
#include "framework/controls/combobox.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/waitcursor.h"
#include "query/correlinview.h"
#include "support/odbcfixture.h"
#include "support/privatepgserver.h"
#include "support/waituntil.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QString kSource = QStringLiteral("private");

// The first line the Messages pane shows for a fetch that failed.
const QString kFetchError = QStringLiteral("Error fetching rows: the list holds the rows read before the failure.\n");

// Rows streamed from the server in blocks of 100, each block a round trip of its own.
const OdbcFixture::Attributes kStreaming{{"UseDeclareFetch", "1"}, {"Fetch", "100"}};

class ServerFaults : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ORRELIN_REQUIRE_PG();
        server = std::make_unique<PrivatePgServer>();
        ASSERT_TRUE(server->IsRunning());
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        server.reset();
        SetRowArrayFetch(true);
    }

    // Rows the result list shows now.
    int ShownRows() const { return view->m_listResults->model()->rowCount(); }

    // Puts `sql` into the query box and presses Run; returns when the run has ended.
    void Run(const QString& sql)
    {
        view->m_editQuery->SetWindowText(sql);
        Click(IDC_RUN);
    }

    // Calls `action` once, from the window's event loop, as soon as `condition` holds there.
    void When(std::function<bool()> condition, std::function<void()> action)
    {
        WhenInLoop(frame, std::move(condition), std::move(action));
    }

    QString TableCount() const { return view->m_staticTableCount->text(); }

    std::unique_ptr<PrivatePgServer> server;
};

// --- stopped in the middle of a fetch ----------------------------------------------------

// On both fetch paths: rowsets (true) and row by row.
class StoppedMidFetch : public ServerFaults, public ::testing::WithParamInterface<bool> {};

TEST_P(StoppedMidFetch, KeepsTheRowsSoFarAndReconnectsWhenChosenAgain)
{
    SetRowArrayFetch(GetParam());
    server->AddDataSource(kSource, kStreaming);
    Start(kSource);
    ASSERT_TRUE(view->m_bConnected) << Messages().toStdString();
    const QString tables = TableCount();
    recorder.Clear();

    // A million rows, slowed on the server to some ten thousand a second: the stop lands
    // in the fetch once the list shows rows, long before the end.
    int shownAtStop = 0;
    When([this] { return ShownRows() >= 1000; }, [&] {
        shownAtStop = ShownRows();
        server->Halt();
    });
    Run(QStringLiteral("SELECT g, 'row ' || g FROM generate_series(1, 1000000) g "
                       "WHERE g % 100 <> 0 OR pg_sleep(0.01) IS NOT NULL"));

    ASSERT_GE(shownAtStop, 1000);
    const QStringList rows = ResultRows();
    EXPECT_GE(rows.size(), shownAtStop);
    EXPECT_LT(rows.size(), 100000);
    EXPECT_EQ(view->m_staticRows->text(), QString::number(rows.size()));
    EXPECT_EQ(view->m_staticColumns->text(), QStringLiteral("2"));
    for (int r = 0; r < rows.size(); ++r)
        ASSERT_EQ(rows[r], QStringLiteral("%1|row %1").arg(r + 1)) << r;
    const QString messages = Messages();
    EXPECT_TRUE(messages.startsWith(kFetchError + QStringLiteral("Message: 1\nSQLSTATE: "))) << messages.toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("server closed the connection unexpectedly"))) << messages.toStdString();
    EXPECT_EQ(BoxTexts(), QStringList());
    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_EQ(AfxWaitCursorDepth(), 0);

    // Still usable while the server is away: a run says why it cannot, and offers to
    // reconnect (declined here).
    recorder.Clear();
    recorder.answers << IDNO;
    Run(QStringLiteral("SELECT 'while down'"));
    EXPECT_TRUE(Messages().startsWith(QStringLiteral("Error In Query Statement.Message: 1\nSQLSTATE: 08S01\n")))
        << Messages().toStdString();
    EXPECT_EQ(BoxTexts(), QStringList({QStringLiteral("The connection to private was lost.\n\n"
                                                      "Reconnect and run the statement again?")}));

    // The server is back; choosing the data source again connects anew.
    ASSERT_TRUE(server->Resume());
    recorder.Clear();
    ChooseDataSource(kSource);
    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
    EXPECT_EQ(Messages(), QString());
    EXPECT_EQ(TableCount(), tables);
    EXPECT_EQ(BoxTexts(), QStringList());
    Run(QStringLiteral("SELECT g FROM generate_series(1, 3) g"));
    EXPECT_EQ(ResultRows(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Messages(), QString());
}

INSTANTIATE_TEST_SUITE_P(Fetch, StoppedMidFetch, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Rowsets" : "Cells");
});

// --- down at start-up ---------------------------------------------------------------------

struct DownCase {
    const char* name;
    bool frozen;           // accepted but never answered, rather than refused
    bool fromProfile;      // the last data source of the profile, or chosen in the list
    const char* reason;    // after "connection to server at ..., port N failed: "
};

class ServerDown : public ServerFaults, public ::testing::WithParamInterface<DownCase> {};

TEST_P(ServerDown, ShowsNotConnectedWithTheReasonWithinTheLoginTimeout)
{
    const DownCase& c = GetParam();
    server->AddDataSource(kSource);
    ASSERT_TRUE(c.frozen ? server->Freeze() : server->Halt());

    QElapsedTimer clock;
    clock.start();
    if (c.fromProfile) {
        Start(kSource);
    } else {
        Start(QString());
        recorder.Clear();
        clock.restart();
        ChooseDataSource(kSource);
    }
    const qint64 elapsed = clock.elapsed();

    EXPECT_FALSE(view->m_bConnected);
    EXPECT_EQ(BoxTexts(), QStringList({"Error connecting!!!"}));
    EXPECT_EQ(Messages(), QStringLiteral("YOU ARE NOT CURRENTLY CONNECTED TO A DATABASE\n"
                                         "Message: 1\nSQLSTATE: 08001\nNativeError: 101\nDescription: "
                                         "connection to server at \"127.0.0.1\", port %1 failed: %2\n\n")
                              .arg(server->Port(), QString::fromLatin1(c.reason)));
    // The login timeout is 5 seconds; the rest is slack for a loaded machine.
    EXPECT_LT(elapsed, 15000);
    EXPECT_EQ(TableCount(), QStringLiteral("0"));
    EXPECT_EQ(view->m_comboTables->GetCount(), 0);
    EXPECT_FALSE(view->m_btnTables->isEnabled());
    EXPECT_FALSE(view->m_btnReturnAll->isEnabled());
    EXPECT_EQ(AfxWaitCursorDepth(), 0);

    // Once the server answers, choosing the data source connects.
    ASSERT_TRUE(c.frozen ? server->Thaw() : server->Resume());
    recorder.Clear();
    ChooseDataSource(kSource);
    EXPECT_TRUE(view->m_bConnected) << Messages().toStdString();
    EXPECT_NE(TableCount(), QStringLiteral("0"));
    EXPECT_EQ(BoxTexts(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Start, ServerDown,
    ::testing::Values(
        DownCase{"StoppedLastDataSource", false, true,
                 "Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?\n"},
        DownCase{"StoppedFirstChoice", false, false,
                 "Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?\n"},
        DownCase{"NotAnsweringLastDataSource", true, true, "timeout expired\n"},
        DownCase{"NotAnsweringFirstChoice", true, false, "timeout expired\n"}),
    [](const ::testing::TestParamInfo<DownCase>& info) { return std::string(info.param.name); });

// --- stopped before a catalog command ---------------------------------------------------

enum class CatalogCommand { Tables, Columns, Sprocs, Statistics, DoubleClickOnATable };

struct CatalogCase {
    const char* name;
    CatalogCommand command;
    const char* says;  // what the one box says, in the driver's words; null: the command shows
                       // what the catalog already holds, with no box
};

class CatalogServerStopped : public ServerFaults, public ::testing::WithParamInterface<CatalogCase> {
protected:
    // The command as the user gives it, on the table "customers".
    void Give(CatalogCommand command)
    {
        ChooseTable(QStringLiteral("customers"));
        switch (command) {
        case CatalogCommand::Tables:
            Click(int(ID_TABLES));
            break;
        case CatalogCommand::Columns:
            Click(int(ID_COLUMNS));
            break;
        case CatalogCommand::Sprocs:
            Click(IDC_SPROCS);
            break;
        case CatalogCommand::Statistics:
            // No control carries the command; it shows the indexes of the current table.
            view->m_strTable = QStringLiteral("customers");
            Trigger(ID_VIEW_STATISTICS);
            break;
        case CatalogCommand::DoubleClickOnATable: {
            Click(int(ID_TABLES));
            CListCtrl& list = TableList();
            const QModelIndexList found = list.model()->match(list.model()->index(0, 0), Qt::DisplayRole,
                                                              QStringLiteral("customers"), 1, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(found.front()).center());
            break;
        }
        }
    }
};

TEST_P(CatalogServerStopped, IsReportedOnceAndTheProgramGoesOn)
{
    const CatalogCase& c = GetParam();
    server->AddDataSource(kSource);
    Start(kSource);
    ASSERT_TRUE(view->m_bConnected) << Messages().toStdString();
    ASSERT_TRUE(server->Halt());
    recorder.Clear();

    Give(c.command);

    const QStringList boxes = BoxTexts();
    if (c.says != nullptr) {
        ASSERT_EQ(boxes.size(), 1) << boxes.join(u'|').toStdString();
        EXPECT_TRUE(boxes.front().startsWith(QString::fromLatin1(c.says))) << boxes.front().toStdString();
        // The driver's record whole, not in pieces.
        EXPECT_EQ(boxes.front().count(QStringLiteral("State:")), 1) << boxes.front().toStdString();
    } else {
        EXPECT_EQ(boxes, QStringList());
        EXPECT_TRUE(Rows().contains(QStringLiteral("customers|TABLE|orrelin|public|")))
            << Rows().join(u'\n').toStdString();
    }
    EXPECT_EQ(AfxWaitCursorDepth(), 0);

    // Back in the query view with the server up again, the data source chosen again: the
    // same command works.
    if (frame->GetActiveView() != view)
        Trigger(ID_VIEW_QUERYVIEW);
    ASSERT_EQ(frame->GetActiveView(), view);
    ASSERT_TRUE(server->Resume());
    ChooseDataSource(kSource);
    ASSERT_TRUE(view->m_bConnected) << Messages().toStdString();
    recorder.Clear();
    Give(c.command);
    EXPECT_EQ(BoxTexts(), QStringList());
    EXPECT_EQ(frame->GetActiveView(), tableView);
    EXPECT_FALSE(Rows().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CatalogServerStopped,
    ::testing::Values(CatalogCase{"Tables", CatalogCommand::Tables, nullptr},
                      CatalogCase{"Columns", CatalogCommand::Columns, "The connection is down\n"},
                      CatalogCase{"Sprocs", CatalogCommand::Sprocs, "PGAPI_Procedures query error\n"},
                      CatalogCase{"Statistics", CatalogCommand::Statistics, "The connection is down\n"},
                      CatalogCase{"DoubleClickOnATable", CatalogCommand::DoubleClickOnATable,
                                  "The connection is down\n"}),
    [](const ::testing::TestParamInfo<CatalogCase>& info) { return std::string(info.param.name); });

// --- a cancel racing the end of the result --------------------------------------------

TEST_F(ServerFaults, ACancelRacingTheEndOfTheResultKeepsListCountsAndMessagesAgreeing)
{
    server->AddDataSource(kSource, kStreaming);
    Start(kSource);
    ASSERT_TRUE(view->m_bConnected) << Messages().toStdString();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    // The last rows come slowly, and the end of the result a while after them.
    constexpr int kRows = 2500;
    const QString sql = QStringLiteral("SELECT g FROM generate_series(1, %1) g WHERE g <= %2 OR pg_sleep(0.01) IS NOT NULL "
                                       "UNION ALL SELECT NULL FROM pg_sleep(0.3) z WHERE z::text = 'never'")
                            .arg(kRows)
                            .arg(kRows - 40);
    const auto cancelButton = [this] { return frame->statusBar()->findChild<QPushButton*>(QStringLiteral("cancelRun")); };

    // On both fetch paths: a rowset at a time, where a short rowset says the result has
    // ended, and row by row, where only the fetch after the last row says so.
    for (const bool rowsets : {true, false}) {
        SetRowArrayFetch(rowsets);
        // A run left alone, to know how long the whole takes.
        QElapsedTimer clock;
        clock.start();
        Run(sql);
        const qint64 whole = clock.elapsed();
        ASSERT_EQ(ResultRows().size(), kRows);
        ASSERT_EQ(Messages(), QString());

        // Then the cancel comes at moments around that end: at the start, while the last
        // rows arrive, as the result ends, and just after; by Esc and by the Cancel button
        // in turn.
        const double moments[] = {0.0, 0.3, 0.45, 0.6, 0.8, 0.9, 0.95, 1.0, 1.05, 1.2};
        int attempt = 0;
        for (const double moment : moments) {
            SCOPED_TRACE(QStringLiteral("%1, pressed at %2 of %3 ms")
                             .arg(rowsets ? "rowsets" : "cells")
                             .arg(moment)
                             .arg(whole)
                             .toStdString());
            const bool byEscape = attempt++ % 2 == 0;
            bool pressed = false;
            When([&] { return cancelButton() != nullptr; }, [&] {
                QTimer::singleShot(static_cast<int>(moment * double(whole)), frame, [&] {
                    if (byEscape)
                        QTest::keyClick(view->m_editQuery, Qt::Key_Escape);
                    else if (QPushButton* button = cancelButton())
                        QTest::mouseClick(button, Qt::LeftButton);
                    pressed = true;
                });
            });
            recorder.Clear();
            Run(sql);
            // A press that comes after the run has ended changes nothing.
            ASSERT_TRUE(WaitUntil([&] { return pressed; }, 30000));

            const QStringList rows = ResultRows();
            const QString messages = Messages();
            EXPECT_EQ(view->m_staticRows->text(), QString::number(rows.size()));
            for (int r = 0; r < rows.size(); ++r)
                ASSERT_EQ(rows[r], QString::number(r + 1)) << r;
            // Complete, or cancelled after the rows listed: never "cancelled" over a result
            // the driver has said is whole. Row by row the program cannot know that the last
            // row was the last until it asks for the next.
            const bool complete = messages.isEmpty() && rows.size() == kRows;
            const QString cancelled = rows.size() == 1 ? QStringLiteral("Cancelled after 1 row.")
                                                       : QStringLiteral("Cancelled after %1 rows.").arg(rows.size());
            const bool stopped = messages.startsWith(cancelled) && (rows.size() < kRows || !rowsets);
            EXPECT_TRUE(complete || stopped) << messages.toStdString() << " with " << rows.size() << " rows";
            EXPECT_EQ(BoxTexts(), QStringList());
            EXPECT_EQ(cancelButton(), nullptr);
            EXPECT_EQ(AfxWaitCursorDepth(), 0);
            EXPECT_TRUE(view->m_btnRun->isEnabled());
        }
    }
    SetRowArrayFetch(true);

    Run(QStringLiteral("SELECT 'after'"));
    EXPECT_EQ(ResultRows(), QStringList({"after"}));
    EXPECT_EQ(Messages(), QString());
}

}  // namespace
