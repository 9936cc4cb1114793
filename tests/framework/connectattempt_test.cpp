// A connection attempt on a thread of its own: its outcomes as the window's thread receives
// them, a cancel while the server never answers, and the password kept out of every text.

#include "framework/db/connectattempt.h"

#include "support/odbcfixture.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace OdbcFixture;

namespace {

// A loopback port whose connections the system accepts and nobody ever answers: a socket
// that listens and never calls accept, as a server that hangs does.
class SilentServer final {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_fd, 64) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket";
        m_nPort = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    QString Port() const { return QString::number(m_nPort); }

private:
    int m_fd = -1;
    int m_nPort = 0;
};

class ConnectAttemptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RemoveAllDataSources();
        QObject::connect(&attempt, &CConnectAttempt::finished, &attempt, [this] { ++finishedCount; });
    }
    void TearDown() override
    {
        CConnectAttempt::WaitForAbandoned();
        EXPECT_EQ(CConnectAttempt::WorkingThreads(), 0);
    }

    // Starts `connect` and waits for `finished`, counting how often it came.
    const CConnectAttempt::Result& Attempt(const QString& connect)
    {
        finishedCount = 0;
        EXPECT_TRUE(attempt.Start(connect));
        EXPECT_EQ(finishedCount, 0) << "finished inside Start";
        EXPECT_TRUE(WaitUntil([this] { return finishedCount > 0; }, 30000));
        return attempt.GetResult();
    }

    // Every text of the result, as the caller could show it.
    static QString AllTexts(const CConnectAttempt::Result& r)
    {
        QString all = r.dbmsName + u'\n' + r.dbmsVersion + u'\n' + r.credentialsText;
        for (const CConnectAttempt::Diagnostic& d : r.diagnostics)
            all += u'\n' + d.state + u' ' + QString::number(d.native) + u' ' + d.text;
        return all;
    }

    CConnectAttempt attempt;
    int finishedCount = 0;
};

TEST_F(ConnectAttemptTest, ConnectsAndNamesTheDbmsAndHandsOverAWorkingConnection)
{
    const QString path = MakeSqliteDatabase(QStringLiteral("CREATE TABLE t(a INTEGER); INSERT INTO t VALUES (42);"));
    ASSERT_FALSE(path.isEmpty());
    const CConnectAttempt::Result& r = Attempt(SqliteConnectionString(path));
    ASSERT_EQ(r.outcome, CConnectAttempt::Outcome::Connected) << AllTexts(r).toStdString();
    EXPECT_TRUE(SQL_SUCCEEDED(r.rc));
    EXPECT_EQ(r.dbmsName, QStringLiteral("SQLite"));
    EXPECT_FALSE(r.dbmsVersion.isEmpty());
    EXPECT_FALSE(r.credentialsRefused);
    EXPECT_TRUE(attempt.TakeCompletedConnectString().contains(path));

    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    ASSERT_TRUE(attempt.TakeHandles(&henv, &hdbc));
    EXPECT_FALSE(attempt.TakeHandles(&henv, &hdbc)) << "handed over twice";
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &stmt)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT a FROM t")), SQL_NTS)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
    SQLINTEGER value = 0;
    SQLLEN indicator = 0;
    SQLGetData(stmt, 1, SQL_C_SLONG, &value, 0, &indicator);
    EXPECT_EQ(value, 42);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(hdbc);
    SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
    SQLFreeHandle(SQL_HANDLE_ENV, henv);
    EXPECT_EQ(finishedCount, 1);
}

struct FailureCase {
    const char* name;
    const char* connect;        // after "DRIVER=<fault driver>;" unless it names a DSN
    const char* state;          // of the first record
    int native;
    bool credentials;
    const char* says;           // in the first record's text
};

class ConnectAttemptFails : public ConnectAttemptTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConnectAttemptFails, GivesEveryRecordAndNeverThePassword)
{
    const FailureCase& c = GetParam();
    InstallDrivers();
    const QString path = MakeSqliteDatabase(QStringLiteral("CREATE TABLE t(a);"));
    QString connect = QString::fromUtf8(c.connect);
    if (!connect.startsWith(QStringLiteral("DSN=")))
        connect = QStringLiteral("DRIVER={%1};Database=%2;%3").arg(QString::fromLatin1(FAULT_DRIVER), path, connect);
    const CConnectAttempt::Result& r = Attempt(connect);
    ASSERT_EQ(r.outcome, CConnectAttempt::Outcome::Failed);
    EXPECT_EQ(r.rc, SQL_ERROR);
    ASSERT_FALSE(r.diagnostics.isEmpty());
    EXPECT_EQ(r.diagnostics.front().state, QString::fromLatin1(c.state));
    EXPECT_EQ(r.diagnostics.front().native, c.native);
    EXPECT_TRUE(r.diagnostics.front().text.contains(QString::fromUtf8(c.says))) << AllTexts(r).toStdString();
    EXPECT_EQ(r.credentialsRefused, c.credentials);
    if (c.credentials)
        EXPECT_EQ(r.credentialsText, r.diagnostics.front().text);
    EXPECT_FALSE(AllTexts(r).contains(QStringLiteral("Sesame42"))) << AllTexts(r).toStdString();
    EXPECT_TRUE(attempt.TakeCompletedConnectString().isEmpty());
    EXPECT_EQ(finishedCount, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConnectAttemptFails,
    ::testing::Values(
        FailureCase{"NoSuchDataSource", "DSN=nowhere;PWD=Sesame42", "IM002", 0, false, "Data source name not found"},
        FailureCase{"WrongPassword", "FaultUID=u;FaultPWD=right;UID=u;PWD=Sesame42", "28000", 9950, true,
                    "password authentication failed"},
        FailureCase{"NoPassword", "FaultUID=u;FaultPWD=right;UID=u", "28000", 9951, true, "no password supplied"},
        // A driver that repeats what it was given: the password in its text is hidden.
        FailureCase{"EchoedPassword", "FaultConnect={refuse|28000,9950,refused: user u with Sesame42};PWD=Sesame42",
                    "28000", 9950, true, "refused: user u with ********"},
        FailureCase{"EchoedInABadRule", "FaultNativeSql=Sesame42;Password=Sesame42", "HY000", 9990, false,
                    "Bad fault rule: FaultNativeSql=********"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ConnectAttemptTest, HidesEachPasswordSpelling)
{
    EXPECT_EQ(CConnectAttempt::HidePassword(QStringLiteral("a pw1 b pw1"), QStringLiteral("DSN=x;PWD=pw1")),
              QStringLiteral("a ******** b ********"));
    EXPECT_EQ(CConnectAttempt::HidePassword(QStringLiteral("x;y}z"), QStringLiteral("DSN=x;Password={x;y}}z}")),
              QStringLiteral("********"));
    EXPECT_EQ(CConnectAttempt::HidePassword(QStringLiteral("as it is"), QStringLiteral("DSN=x;PWD=")),
              QStringLiteral("as it is"));
}

// A server that accepts and never answers: the window's thread goes on (a timer keeps
// ticking), Cancel ends the attempt at once, and the driver's thread tidies up on its own
// once the login timeout gives it back. Also when the attempt is destroyed instead, and
// when the same attempt object starts again at once, on a server that answers.
TEST_F(ConnectAttemptTest, ACancelWhileTheServerNeverAnswersEndsAtOnceAndTheDriverTidiesUpLater)
{
    ORRELIN_REQUIRE_PG();
    SilentServer silent;
    AddDataSource(Scope::User, QStringLiteral("frozen"), QString::fromLatin1(PG_DRIVER),
                  {{QStringLiteral("Servername"), QStringLiteral("127.0.0.1")},
                   {QStringLiteral("Port"), silent.Port()},
                   {QStringLiteral("Database"), QStringLiteral("orrelin")},
                   {QStringLiteral("Username"), QStringLiteral("orrelin")}});

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);

    // Starts an attempt on the frozen server and lets the window's thread run a while.
    const auto startFrozen = [&](CConnectAttempt& a, int& finished) {
        QObject::connect(&a, &CConnectAttempt::finished, [&finished] { ++finished; });
        ASSERT_TRUE(a.Start(QStringLiteral("DSN=frozen"), 3));
        EXPECT_TRUE(a.IsRunning());
        EXPECT_FALSE(a.Start(QStringLiteral("DSN=frozen"))) << "a second start while one goes";
        const int before = ticks;
        ASSERT_TRUE(WaitUntil([&] { return ticks >= before + 20; }));
        EXPECT_EQ(finished, 0);
        EXPECT_GE(CConnectAttempt::WorkingThreads(), 1);
    };
    const auto cancel = [&](CConnectAttempt& a, int& finished, int expected) {
        a.Cancel();
        EXPECT_FALSE(a.IsRunning());
        EXPECT_EQ(a.GetResult().outcome, CConnectAttempt::Outcome::Cancelled);
        EXPECT_EQ(finished, expected - 1) << "finished inside Cancel";
        ASSERT_TRUE(WaitUntil([&] { return finished == expected; }, 1000));
        SQLHENV henv = SQL_NULL_HENV;
        SQLHDBC hdbc = SQL_NULL_HDBC;
        EXPECT_FALSE(a.TakeHandles(&henv, &hdbc)) << "the driver still has them";
    };

    {
        SCOPED_TRACE("cancelled");
        CConnectAttempt a;
        int finished = 0;
        startFrozen(a, finished);
        cancel(a, finished, 1);
    }
    {
        SCOPED_TRACE("destroyed while it goes");
        auto a = std::make_unique<CConnectAttempt>();
        int finished = 0;
        startFrozen(*a, finished);
        a.reset();
    }
    // The abandoned calls come back with the login timeout, the server still frozen, and
    // free what they had (the leak checker sees it).
    QElapsedTimer clock;
    clock.start();
    CConnectAttempt::WaitForAbandoned();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(CConnectAttempt::WorkingThreads(), 0);

    {
        SCOPED_TRACE("cancelled, then started again on a server that answers");
        CConnectAttempt a;
        int finished = 0;
        startFrozen(a, finished);
        cancel(a, finished, 1);
        ASSERT_TRUE(a.Start(PgConnectionString()));
        ASSERT_TRUE(WaitUntil([&] { return finished == 2; }, 30000));
        EXPECT_EQ(a.GetResult().outcome, CConnectAttempt::Outcome::Connected);
        EXPECT_EQ(a.GetResult().dbmsName, QStringLiteral("PostgreSQL"));
        // The abandoned call's late end reaches nobody.
        CConnectAttempt::WaitForAbandoned();
        QTest::qWait(50);
        EXPECT_EQ(finished, 2);
        EXPECT_EQ(a.GetResult().outcome, CConnectAttempt::Outcome::Connected);
    }
    EXPECT_GT(ticks, 60);
}

}  // namespace
