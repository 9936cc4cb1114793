#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A private ODBC configuration for tests, inside the process's own folder (TestEnv::Root()):
//   drivers        ODBCSYSINI/odbcinst.ini     = Root()/odbc/odbcinst.ini
//   system sources ODBCSYSINI/odbc.ini         = Root()/odbc/odbc.ini
//   user sources   ODBCINI                     = Root()/home/.odbc.ini
// The driver manager reads these files afresh at every SQLDataSources and every connect
// (tried: rewriting the file between two calls within the same second is seen at once), so
// a test may change them at any time. Each test process has its own folder, so tests that
// run in parallel never share a configuration.
//
// PostgreSQL. `make test` starts a server of its own and exports
//   ORRELIN_PG_HOST, ORRELIN_PG_PORT, ORRELIN_PG_USER, ORRELIN_PG_PASSWORD,
//   ORRELIN_PG_DATABASE, ORRELIN_PG_TEMPLATE and ORRELIN_PG_REQUIRED=1.
// The database ORRELIN_PG_DATABASE holds tests/fixtures/pg-setup.sql and is shared by all
// tests: read it, never change it. A test that writes makes a PgScratchDatabase
// (tests/support/pgscratchdatabase.h) or uses temporary tables.
// A test that needs the server starts with ORRELIN_REQUIRE_PG(): when ORRELIN_PG_REQUIRED is
// set and the server settings are missing the test FAILS; when neither is set (a test program
// run by hand) it is skipped. A server that is configured but does not answer fails the test
// wherever it connects.
#define ORRELIN_REQUIRE_PG()                                                                     \
    do {                                                                                         \
        if (!OdbcFixture::PgConfigured()) {                                                      \
            if (OdbcFixture::PgRequired())                                                       \
                FAIL() << "ORRELIN_PG_REQUIRED is set but ORRELIN_PG_PORT is not";               \
            GTEST_SKIP() << "no PostgreSQL server (ORRELIN_PG_PORT unset; `make test` starts one)"; \
        }                                                                                        \
    } while (false)

// MariaDB, the same way: `make test` starts a server of its own and exports
//   ORRELIN_MARIADB_HOST, ORRELIN_MARIADB_PORT, ORRELIN_MARIADB_USER, ORRELIN_MARIADB_PASSWORD,
//   ORRELIN_MARIADB_DATABASE and ORRELIN_MARIADB_REQUIRED=1.
// ORRELIN_MARIADB_DATABASE holds tests/fixtures/mariadb-setup.sql: read it, never change it;
// a test that writes uses temporary tables. Tests that need the server start with
// ORRELIN_REQUIRE_MARIADB().
#define ORRELIN_REQUIRE_MARIADB()                                                                      \
    do {                                                                                               \
        if (!OdbcFixture::MariaDbConfigured()) {                                                       \
            if (OdbcFixture::MariaDbRequired())                                                        \
                FAIL() << "ORRELIN_MARIADB_REQUIRED is set but ORRELIN_MARIADB_PORT is not";           \
            GTEST_SKIP() << "no MariaDB server (ORRELIN_MARIADB_PORT unset; `make test` starts one)"; \
        }                                                                                              \
    } while (false)

namespace OdbcFixture {

// Driver entries of the private odbcinst.ini.
inline constexpr char SQLITE_DRIVER[] = "SQLite3";
inline constexpr char PG_DRIVER[] = "PostgreSQL ANSI";
inline constexpr char MARIADB_DRIVER[] = "MariaDB";
inline constexpr char FAULT_DRIVER[] = "Orrelin Fault";

enum class Scope { User, System };

// Attributes of a data source, in the order written.
using Attributes = QList<QPair<QString, QString>>;

QString DriverIniPath();
QString UserIniPath();
QString SystemIniPath();
QString IniPath(Scope scope);

// Writes odbcinst.ini with the drivers above (real library paths) unless it is there.
// The Add and ConnectionString functions below call it; calling it again is harmless.
void InstallDrivers();

// Adds a data source, or replaces the one of that name in the same file (keeping its place);
// the others keep their file order, which is the order SQLDataSources reports them in.
void AddDataSource(Scope scope, const QString& name, const QString& driver, const Attributes& attributes);
void RemoveDataSource(Scope scope, const QString& name);
// Empties both data-source files.
void RemoveAllDataSources();
// The section names of one data-source file, in file order.
QStringList DataSourceNames(Scope scope);

// Driver=SQLite3, Database=path, NoCreat=1 (a wrong path fails instead of creating a file),
// StepAPI=1 (rows stream), then `extra`.
void AddSqliteDataSource(const QString& name, const QString& databasePath, Scope scope = Scope::User,
                         const Attributes& extra = {});
// The fault-injecting driver over the SQLite database at databasePath; `extra` carries its rules.
void AddFaultDataSource(const QString& name, const QString& databasePath, const Attributes& extra = {},
                        Scope scope = Scope::User);

struct PgDsnOptions {
    bool withPassword = false;  // write Password= into the data source
    bool streaming = false;     // UseDeclareFetch=1, Fetch=10000: rows stream instead of being held
    QString database;           // empty: ORRELIN_PG_DATABASE
    QString password;           // with withPassword; empty: ORRELIN_PG_PASSWORD
};
// Driver=PostgreSQL ANSI, Servername, Port, Database, Username (and what the options ask).
void AddPgDataSource(const QString& name, Scope scope = Scope::User, const PgDsnOptions& options = {});

struct MariaDbDsnOptions {
    bool withPassword = false;  // write PASSWORD= into the data source
    QString password;           // with withPassword; empty: ORRELIN_MARIADB_PASSWORD
    QString database;           // empty: ORRELIN_MARIADB_DATABASE
};
// Driver=MariaDB, SERVER, PORT, DATABASE, USER (and the password when asked).
void AddMariaDbDataSource(const QString& name, Scope scope = Scope::User, const MariaDbDsnOptions& options = {});

// The sample database's SQL (res/sample/*.sql in file-name order).
QString SampleSql();
// Makes a new SQLite database file under Root()/db from SQL text, through the sqlite3 program.
// `fileName` empty: a fresh name. Returns the absolute path; on failure records a test failure
// with sqlite3's message and returns an empty text.
QString MakeSqliteDatabase(const QString& sql, const QString& fileName = {});
QString MakeSampleDatabase(const QString& fileName = {});

// Connection strings for OdbcSession and for code under test.
QString SqliteConnectionString(const QString& databasePath);
QString PgConnectionString(const QString& database = {}, bool withPassword = true);
QString MariaDbConnectionString(bool withPassword = true, const QString& database = {});

struct PgServer {
    QString host;
    QString port;
    QString user;
    QString password;
    QString database;
    QString templateDatabase;
};
// ORRELIN_PG_PORT is set.
bool PgConfigured();
// ORRELIN_PG_REQUIRED is set (by `make test`).
bool PgRequired();
PgServer Pg();

struct MariaDbServer {
    QString host;
    QString port;
    QString user;
    QString password;
    QString database;
};
// ORRELIN_MARIADB_PORT is set.
bool MariaDbConfigured();
// ORRELIN_MARIADB_REQUIRED is set (by `make test`).
bool MariaDbRequired();
MariaDbServer MariaDb();

// A name no other test process uses at the same time ("<prefix>_<pid>_<n>"), lower case, for
// scratch databases and tables on the shared server.
QString UniqueName(const QString& prefix);

}  // namespace OdbcFixture
