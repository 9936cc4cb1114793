// The tests' ODBC set-up against the real driver manager: what every other ODBC test relies on.

#include "support/odbcfixture.h"
#include "support/odbcsession.h"
#include "support/pgscratchdatabase.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <QFile>
#include <QStringList>

using namespace OdbcFixture;

namespace {

// What SQLDataSources reports, as "name=description".
QStringList ListedDataSources()
{
    SQLHENV env = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // An environment has to be told its ODBC version before the driver manager accepts other calls
    // on it, so this comes ahead of SQLDataSources.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    QStringList listed;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // SQL_MAX_DSN_LENGTH leaves out the terminating null, hence the extra byte.
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[100];
    // Ends on SQL_NO_DATA, but also on an error, so a failure shows up as a short or empty list. A
    // description cut to fit its buffer gives SQL_SUCCESS_WITH_INFO, which still counts as
    // success.
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, name, sizeof name, nullptr, description,
                                        sizeof description, nullptr))) {
        listed.append(QString::fromUtf8(reinterpret_cast<char*>(name)) + u'=' +
                      QString::fromUtf8(reinterpret_cast<char*>(description)));
        // Left at SQL_FETCH_FIRST, the loop would read the first source forever.
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return listed;
}

class OdbcFixtureTest : public ::testing::Test {
protected:
    // Runs before each test, so sources left by an earlier one cannot show up in the lists
    // compared here.
    void SetUp() override { RemoveAllDataSources(); }
};

}  // namespace

TEST_F(OdbcFixtureTest, UserAndSystemDataSourcesAreSeparateFiles)
{
    EXPECT_NE(UserIniPath(), SystemIniPath());
    EXPECT_TRUE(ListedDataSources().isEmpty());

    // Zeta goes in before Alpha so that file order differs from alphabetical order. The paths need
    // not exist, as listing sources opens no database.
    AddSqliteDataSource("Zeta", "/nonexistent/z.db", Scope::User);
    AddSqliteDataSource("Alpha", "/nonexistent/a.db", Scope::User);
    AddSqliteDataSource("System One", "/nonexistent/s.db", Scope::System);
    AddPgDataSource("Postgres", Scope::System);
    // User sources first, then the system's, each in file order.
    EXPECT_EQ(ListedDataSources(),
              QStringList({"Zeta=SQLite3", "Alpha=SQLite3", "System One=SQLite3", "Postgres=PostgreSQL ANSI"}));

    // Replacing keeps the place; removing touches only its own file.
    AddSqliteDataSource("Zeta", "/nonexistent/z2.db", Scope::User);
    // Alpha now stands in both files. Removing the user's copy leaves Zeta there, while the system
    // file keeps its Alpha, added last and so listed last.
    AddSqliteDataSource("Alpha", "/nonexistent/a.db", Scope::System);
    RemoveDataSource(Scope::User, "Alpha");
    EXPECT_EQ(DataSourceNames(Scope::User), QStringList({"Zeta"}));
    EXPECT_EQ(DataSourceNames(Scope::System), QStringList({"System One", "Postgres", "Alpha"}));
    EXPECT_EQ(ListedDataSources(),
              QStringList({"Zeta=SQLite3", "System One=SQLite3", "Postgres=PostgreSQL ANSI", "Alpha=SQLite3"}));

    RemoveAllDataSources();
    EXPECT_TRUE(ListedDataSources().isEmpty());
}

TEST_F(OdbcFixtureTest, SampleDatabaseThroughADataSource)
{
    const QString path = MakeSampleDatabase();
    ASSERT_FALSE(path.isEmpty());
    AddSqliteDataSource("Sample", path);

    OdbcSession session("DSN=Sample");
    ASSERT_TRUE(session.IsOpen());
    EXPECT_EQ(session.Query("SELECT COUNT(*) FROM Customers"), "10\n");
    EXPECT_EQ(session.Query("SELECT COUNT(*) FROM \"Order Details\""), "29\n");
    // Query gives text: a tab between columns, a newline after each row and the word NULL for a
    // null value.
    EXPECT_EQ(session.Query("SELECT OrderID, Total FROM \"Order Totals\" WHERE OrderID = 10248"), "10248\t175.5\n");
    EXPECT_EQ(session.Query("SELECT ContactName, Email FROM Customers WHERE CustomerID = 9"), "NULL\tNULL\n");
    // The unique index holds.
    EXPECT_FALSE(session.TryExec("INSERT INTO Products (ProductID, ProductName, UnitPrice) VALUES (99, 'Blue Ridge Honey', 1)"));
}

TEST_F(OdbcFixtureTest, MissingDatabaseFileIsNotCreated)
{
    const QString path = TestEnv::Root() + "/db/missing.db";
    AddSqliteDataSource("Gone", path);
    // TryConnect returns the failure text, empty on success. SQLite by default creates a file that
    // is missing, so the path is checked after the refusal as well.
    EXPECT_NE(OdbcSession::TryConnect("DSN=Gone"), "");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(OdbcFixtureTest, FaultDriverIsInstalled)
{
    const QString path = MakeSampleDatabase();
    ASSERT_FALSE(path.isEmpty());
    // With no fault settings given, the driver has to pass queries through to the database
    // unchanged.
    AddFaultDataSource("Faulty", path);
    OdbcSession session("DSN=Faulty");
    ASSERT_TRUE(session.IsOpen());
    EXPECT_EQ(session.Query("SELECT COUNT(*) FROM Products"), "12\n");
}

TEST_F(OdbcFixtureTest, PgLoginNeedsTheRightPassword)
{
    ORRELIN_REQUIRE_PG();
    struct Case {
        const char* what;
        PgDsnOptions options;
        const char* failure;  // a piece of the driver's message; "" for a login that works
    };
    const Case cases[] = {
        {"no password", {}, "no password supplied"},
        {"wrong password", {.withPassword = true, .password = "not-the-password"}, "password authentication failed"},
        {"right password", {.withPassword = true}, ""},
        {"right password, streaming", {.withPassword = true, .streaming = true}, ""},
    };
    // One data source rewritten again and again in one process: each connection must see
    // the current file, although libodbcinst caches the entries it has read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddPgDataSource("PG", Scope::User, c.options);
        const QString failure = OdbcSession::TryConnect("DSN=PG");
        // Handled apart, because contains("") is true for every string and would let a failed
        // login pass.
        if (*c.failure == '\0')
            EXPECT_EQ(failure, "");
        else
            EXPECT_TRUE(failure.contains(c.failure)) << failure.toStdString();
    }
    // Uses the entry the last case left behind: the right password, with streaming.
    OdbcSession session("DSN=PG");
    EXPECT_EQ(session.Query("SELECT order_total(10248)"), "143.55\n");
    EXPECT_EQ(session.Query("SELECT COUNT(*) FROM \"Order Details\""), "3\n");
}

TEST_F(OdbcFixtureTest, PgScratchDatabaseIsPrivateAndDropped)
{
    ORRELIN_REQUIRE_PG();
    QString name;
    {
        // The block sets the order of closing: shared and session are destroyed before scratch,
        // and PostgreSQL refuses to drop a database that still has connections.
        PgScratchDatabase scratch;
        name = scratch.Name();
        ASSERT_FALSE(name.isEmpty());
        OdbcSession session(scratch.ConnectionString());
        EXPECT_EQ(session.Query("SELECT COUNT(*) FROM customers"), "3\n");
        EXPECT_TRUE(session.Exec("CREATE TABLE scratch_only (id integer)"));
        OdbcSession shared(PgConnectionString());
        // pg_tables covers just the connected database, so 0 means the table stayed in the scratch
        // one.
        EXPECT_EQ(shared.Query("SELECT COUNT(*) FROM pg_tables WHERE tablename = 'scratch_only'"), "0\n");
    }
    OdbcSession shared(PgConnectionString());
    // pg_database lists the databases of the whole server, so another connection can tell that the
    // name is gone.
    EXPECT_EQ(shared.Query("SELECT COUNT(*) FROM pg_database WHERE datname = '" + name + "'"), "0\n");
}
