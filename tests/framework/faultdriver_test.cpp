// The fault-injecting driver, seen through the real driver manager as an ODBC 3 application
// sees it: every rule's return codes and diagnostic records, and plain forwarding otherwise.

#include "support/odbcfixture.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <QString>

#include <string>
#include <vector>

namespace {

// The catalog tests depend on this shape: one table, three columns and no index.
const char kTableSql[] =
    "create table t(a integer, b text, c real);"
    "insert into t values(1, 'one', 1.5);"
    "insert into t values(2, 'two', 2.5);"
    "insert into t values(3, 'three', 3.5);";

// The order by clause fixes the row order, so results can be compared as one string. The text is
// 29 characters long, a number the translation cases rely on.
const char kQuery[] = "select a, b from t order by a";

std::string Database()
{
    // The static initialiser runs on the first call and its path is reused, so tests in one
    // process share a single database file. A test that changes rows has to put them back.
    static const std::string path = [] {
        OdbcFixture::InstallDrivers();
        return OdbcFixture::MakeSqliteDatabase(kTableSql).toStdString();
    }();
    return path;
}

// A connection string for the fault driver over the test database, with `rules` appended.
std::string FaultConnection(const std::string& rules)
{
    // The rules go last, as further keyword=value pairs after a semicolon. One argument can
    // therefore carry several, such as "FaultWhen=FROM T;FaultFetchError=1", or ordinary keywords
    // such as UID.
    std::string text = std::string("DRIVER={") + OdbcFixture::FAULT_DRIVER + "};Database=" + Database() +
                       ";NoCreat=1;StepAPI=1";
    return rules.empty() ? text : text + ";" + rules;
}

// "  STATE NATIVE TEXT\n" for each record, then the code that ended the list unless SQL_NO_DATA.
std::string Records(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string out;
    // Diagnostic records are numbered from 1. Reading them posts no new diagnostics, so the loop
    // can be repeated on the same handle with the same result.
    for (SQLSMALLINT record = 1;; ++record) {
        // Five characters of SQLSTATE and the terminator. Zero filling keeps the buffers printable
        // whatever the call writes.
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[512] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, text, sizeof text, &length);
        if (rc == SQL_NO_DATA)
            return out;
        // Without this exit an error or invalid handle would keep the loop asking for further
        // records.
        if (!SQL_SUCCEEDED(rc))
            return out + "  end " + std::to_string(rc) + "\n";
        out += "  " + std::string(reinterpret_cast<char*>(state)) + " " + std::to_string(native) + " " +
               reinterpret_cast<char*>(text) + "\n";
    }
}

// Notes a call that did not return SQL_SUCCESS, with the records of its handle.
void Note(std::string* out, const std::string& call, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    // Compares with SQL_SUCCESS instead of using SQL_SUCCEEDED, so that SQL_SUCCESS_WITH_INFO,
    // printed as 1, is noted too. The records must be read at once, because the next call on the
    // same handle discards them.
    if (rc != SQL_SUCCESS)
        *out += call + " -> " + std::to_string(rc) + "\n" + Records(type, handle);
}

// Owns one environment and one connection handle for its lifetime. The constructor connects and
// keeps the outcome instead of throwing, so a refused connection can still be examined. Callers
// check ok() before they run statements.
class Connection final {
public:
    explicit Connection(const std::string& connect)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_henv);
        // The version has to be set before a connection is allocated on the environment, or the
        // driver manager rejects that allocation as a sequence error. It also selects ODBC 3
        // states such as HY000 and 42S02.
        SQLSetEnvAttr(m_henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_henv, &m_hdbc);
        // The ODBC call takes a non-const pointer, so it gets a copy of its own.
        std::string in = connect;
        SQLCHAR out[1024] = {};
        SQLSMALLINT outLength = 0;
        // As the program connects: no window, completion required.
        m_rc = SQLDriverConnect(m_hdbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, out,
                                sizeof out - 1, &outLength, SQL_DRIVER_COMPLETE_REQUIRED);
        // The buffer was zero filled and one byte less than its size was offered, so the text is
        // terminated in any case.
        m_completed = reinterpret_cast<char*>(out);
        // Saved now because later calls on the connection handle, such as SQLNativeSql in Run,
        // replace its records. A connection without complaints leaves this empty.
        m_records = Records(SQL_HANDLE_DBC, m_hdbc);
    }
    ~Connection()
    {
        // A connected handle cannot be freed, so it is disconnected first, and the environment can
        // go only after its connection. After a failed connect there is nothing to disconnect, but
        // both handles still need freeing.
        if (SQL_SUCCEEDED(m_rc))
            SQLDisconnect(m_hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_henv);
    }
    // A copy would free the same two handles a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLRETURN rc() const { return m_rc; }
    bool ok() const { return SQL_SUCCEEDED(m_rc); }
    const std::string& completed() const { return m_completed; }
    const std::string& records() const { return m_records; }
    SQLHDBC hdbc() const { return m_hdbc; }

    // Runs `sql` the way the query view does (prepare, translate, execute, describe, fetch
    // reading every cell as text) and writes down every call that did not return
    // SQL_SUCCESS, then "data:" with the rows ("/" between rows, "," between cells, "!" for a
    // cell that could not be read).
    std::string Run(const std::string& sql)
    {
        std::string out;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &stmt);
        // With no statement handle to ask, the reason for the failure is found on the connection.
        Note(&out, "SQLAllocHandle", rc, SQL_HANDLE_DBC, m_hdbc);
        if (!SQL_SUCCEEDED(rc))
            return out;
        std::string text = sql;
        // A failed prepare is noted but does not end the run, since SQLExecDirect below takes the
        // text itself. That is why a prepare fault still ends in a full data line, and why a
        // missing table is reported twice.
        rc = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        Note(&out, "SQLPrepare", rc, SQL_HANDLE_STMT, stmt);

        // The terminator takes one of the 4096 bytes, so 4095 characters is the longest
        // translation that fits. One of 5000 is cut to 4095 while translatedLength still says
        // 5000.
        std::vector<SQLCHAR> translated(4096);
        SQLINTEGER translatedLength = 0;
        rc = SQLNativeSql(m_hdbc, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, translated.data(), 4096,
                          &translatedLength);
        // SQLNativeSql works on the connection, so its records are there and not on the statement.
        Note(&out, "SQLNativeSql", rc, SQL_HANDLE_DBC, m_hdbc);
        const std::string translation = reinterpret_cast<char*>(translated.data());
        if (SQL_SUCCEEDED(rc) && translation != text) {
            out += "  translated " + std::to_string(translatedLength) + ": " +
                   (translation.size() > 40 ? translation.substr(0, 32) + "... (" + std::to_string(translation.size()) + ")"
                                            : translation) +
                   "\n";
        }
        // Stricter than the test above: SQL_SUCCESS_WITH_INFO can mean the translation was cut,
        // and a cut statement must not be executed. In that case, as after a failure, the original
        // text runs.
        if (rc == SQL_SUCCESS)
            text = translation;

        rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        Note(&out, "SQLExecDirect", rc, SQL_HANDLE_STMT, stmt);
        // A failed execution writes no data line, which tells it apart from a statement that ran
        // and gave no rows, "data: ".
        if (SQL_SUCCEEDED(rc)) {
            SQLSMALLINT columns = 0;
            rc = SQLNumResultCols(stmt, &columns);
            Note(&out, "SQLNumResultCols", rc, SQL_HANDLE_STMT, stmt);
            // Without a column count there is nothing to read, so the run ends without a data
            // line. The statement is freed here because this return skips the common release
            // below.
            if (!SQL_SUCCEEDED(rc)) {
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
                return out;
            }
            // The described values are not used; the calls are made for their return codes. A
            // failing column is noted and the rows are still fetched.
            for (SQLUSMALLINT k = 1; k <= columns; ++k) {
                SQLCHAR name[256] = {};
                SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                rc = SQLDescribeCol(stmt, k, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
                Note(&out, "SQLDescribeCol " + std::to_string(k), rc, SQL_HANDLE_STMT, stmt);
            }
            std::string data;
            // A statement such as an insert has no result columns, and fetching from it would be
            // an error. The condition skips the loop and leaves the data empty.
            for (int row = 1; columns > 0; ++row) {
                rc = SQLFetch(stmt);
                // Tested before Note, or the normal end of the rows would be written down as a
                // call returning 100.
                if (rc == SQL_NO_DATA)
                    break;
                Note(&out, "SQLFetch row " + std::to_string(row), rc, SQL_HANDLE_STMT, stmt);
                // Rows read so far are kept: an error on row 3 gives "data: 1,one/2,two". A
                // warning counts as success, so its row is read as usual.
                if (!SQL_SUCCEEDED(rc))
                    break;
                data += row == 1 ? "" : "/";
                for (SQLUSMALLINT k = 1; k <= columns; ++k) {
                    // Holds 63 characters and the terminator. A longer value would be cut and
                    // noted as a call with code 1.
                    SQLCHAR cell[64] = {};
                    SQLLEN indicator = 0;
                    rc = SQLGetData(stmt, k, SQL_C_CHAR, cell, sizeof cell, &indicator);
                    Note(&out, "SQLGetData " + std::to_string(row) + "," + std::to_string(k), rc, SQL_HANDLE_STMT,
                         stmt);
                    data += k == 1 ? "" : ",";
                    // The order of the tests matters. After a failure the indicator says nothing
                    // about the cell, and for a null value the buffer holds no text to print.
                    data += !SQL_SUCCEEDED(rc) ? "!" : indicator == SQL_NULL_DATA ? "NULL" : reinterpret_cast<char*>(cell);
                }
            }
            out += "data: " + data + "\n";
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }

    // A catalog call on a fresh statement, noted like Run's calls, then the number of rows.
    template <typename Call>
    std::string Catalog(const std::string& name, Call call)
    {
        std::string out;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &stmt);
        // The callable makes the ODBC call on the statement it is handed, so the handle stays
        // owned by this method, which also reads the diagnostics before releasing it.
        const SQLRETURN rc = call(stmt);
        Note(&out, name, rc, SQL_HANDLE_STMT, stmt);
        // The rows line is written only after a successful call, so "rows: 0" means an empty
        // answer and not a refusal.
        if (SQL_SUCCEEDED(rc)) {
            int rows = 0;
            while (SQL_SUCCEEDED(SQLFetch(stmt)))
                ++rows;
            out += "rows: " + std::to_string(rows) + "\n";
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }

private:
    SQLHENV m_henv = SQL_NULL_HENV;
    SQLHDBC m_hdbc = SQL_NULL_HDBC;
    SQLRETURN m_rc = SQL_ERROR;
    std::string m_completed;
    std::string m_records;
};

// ODBC declares its input strings without const. The cast is valid for the literals passed here as
// long as the callee does not write through the pointer.
SQLCHAR* Chars(const char* text)
{
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// Null catalog, schema and type arguments put no restriction on the search, so the name "t" alone
// decides which rows come back.
std::string Tables(Connection& c)
{
    return c.Catalog("SQLTables", [](SQLHSTMT s) { return SQLTables(s, nullptr, 0, nullptr, 0, Chars("t"), SQL_NTS, nullptr, 0); });
}

std::string Columns(Connection& c)
{
    return c.Catalog("SQLColumns", [](SQLHSTMT s) { return SQLColumns(s, nullptr, 0, nullptr, 0, Chars("t"), SQL_NTS, nullptr, 0); });
}

// No name is given, so whatever procedures the driver knows of would be counted.
std::string Procedures(Connection& c)
{
    return c.Catalog("SQLProcedures", [](SQLHSTMT s) { return SQLProcedures(s, nullptr, 0, nullptr, 0, nullptr, 0); });
}

std::string Statistics(Connection& c)
{
    return c.Catalog("SQLStatistics", [](SQLHSTMT s) {
        // SQL_INDEX_ALL asks for unique and non-unique indexes alike, and SQL_QUICK lets the
        // driver leave out figures that are costly to obtain.
        return SQLStatistics(s, nullptr, 0, nullptr, 0, Chars("t"), SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
    });
}

// What Run gives for kQuery when no call is worth noting; a line before "data:" would already
// break the comparison.
const char kPlainRun[] = "data: 1,one/2,two/3,three\n";

TEST(FaultDriver, ForwardsEverythingWithoutRules)
{
    Connection c(FaultConnection(""));
    ASSERT_TRUE(c.ok()) << c.records();
    EXPECT_EQ(c.Run(kQuery), kPlainRun);
    EXPECT_EQ(c.Run("insert into t values(4, 'four', 4.5)"), "data: \n");
    EXPECT_EQ(c.Run("select count(*) from t where a = 4"), "data: 1\n");
    // Removes the row again, because the other tests use the same file and expect three rows.
    EXPECT_EQ(c.Run("delete from t where a = 4"), "data: \n");
    // The real driver's own errors come through with their records.
    EXPECT_EQ(c.Run("select * from missing"),
              "SQLPrepare -> -1\n  HY000 1 no such table: missing (1)\n"
              "SQLExecDirect -> -1\n  HY000 1 no such table: missing (1)\n");
    // One table, its three columns, no procedures and no index, as kTableSql sets up.
    EXPECT_EQ(Tables(c), "rows: 1\n");
    EXPECT_EQ(Columns(c), "rows: 3\n");
    EXPECT_EQ(Procedures(c), "rows: 0\n");
    EXPECT_EQ(Statistics(c), "rows: 0\n");

    // Bound columns and scrolling fetches pass through too.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, c.hdbc(), &stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(stmt, Chars(kQuery), SQL_NTS), SQL_SUCCESS);
    SQLINTEGER a = 0;
    SQLLEN indicator = 0;
    // Binding after execution is allowed, and the next fetch fills the variable. The buffer length
    // is 0 because it is ignored for a fixed-size type such as SQL_C_SLONG.
    ASSERT_EQ(SQLBindCol(stmt, 1, SQL_C_SLONG, &a, 0, &indicator), SQL_SUCCESS);
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0), SQL_SUCCESS);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);

    SQLUSMALLINT supported = SQL_FALSE;
    // Asks for one function at a time, so a failure names the function number.
    for (SQLUSMALLINT id : {SQL_API_SQLTABLES, SQL_API_SQLCOLUMNS, SQL_API_SQLPROCEDURES, SQL_API_SQLSTATISTICS,
                            SQL_API_SQLGETDIAGREC, SQL_API_SQLNATIVESQL, SQL_API_SQLFETCHSCROLL}) {
        EXPECT_EQ(SQLGetFunctions(c.hdbc(), id, &supported), SQL_SUCCESS);
        EXPECT_EQ(supported, SQL_TRUE) << id;
    }
}

TEST(FaultDriver, ReadsRulesFromTheDataSourceSection)
{
    // Here the rules are entries of the data source and the connection string carries just its
    // name. "from t" restricts the fault to statements containing that text, and the 2 asks for
    // two diagnostic records.
    OdbcFixture::AddFaultDataSource("FaultySection", QString::fromStdString(Database()),
                                    {{"FaultExecDirect", "2"}, {"FaultWhen", "from t"}});
    Connection c("DSN=FaultySection");
    ASSERT_TRUE(c.ok()) << c.records();
    EXPECT_EQ(c.Run(kQuery),
              "SQLExecDirect -> -1\n"
              "  42000 9201 [FaultODBC]SQLExecDirect failed (record 1 of 2)\n"
              "  HY000 9202 [FaultODBC]SQLExecDirect failed (record 2 of 2)\n");
    // Does not contain "from t", so it runs undisturbed on the same connection.
    EXPECT_EQ(c.Run("select 7"), "data: 7\n");

    // A misspelt rule in the section refuses the connection instead of passing unnoticed.
    OdbcFixture::AddFaultDataSource("FaultyTypo", QString::fromStdString(Database()), {{"FaultExecDirekt", "2"}});
    Connection typo("DSN=FaultyTypo");
    // The refusal comes at connect time, before a statement is run, and its record quotes the
    // offending entry.
    EXPECT_EQ(typo.rc(), SQL_ERROR);
    EXPECT_EQ(typo.records(), "  HY000 9990 [FaultODBC]Bad fault rule: FaultExecDirekt=2\n");
}

TEST(FaultDriver, CompletedConnectionStringKeepsTheRules)
{
    // The section holds no rule, so the second connection can get the rule only from the completed
    // string of the first.
    OdbcFixture::AddFaultDataSource("FaultyReconnect", QString::fromStdString(Database()));
    Connection first("DSN=FaultyReconnect;FaultDescribeCol=1");
    ASSERT_TRUE(first.ok()) << first.records();
    EXPECT_NE(first.completed().find("FaultDescribeCol=1"), std::string::npos) << first.completed();
    Connection second(first.completed());
    ASSERT_TRUE(second.ok()) << second.records();
    // The describe call fails and is noted, yet the row is still read, which shows that the rule
    // is active and affects nothing else in the run.
    EXPECT_EQ(second.Run("select 1"),
              "SQLDescribeCol 1 -> -1\n  HY000 9501 [FaultODBC]SQLDescribeCol failed for column 1\ndata: 1\n");
}

// One row of the table below: the rules to connect with, the statement, and the exact transcript
// expected from Run.
struct RunCase {
    const char* rules;
    const char* sql;
    const char* expected;
};

class FaultRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(FaultRun, GivesExactCodesAndRecords)
{
    const RunCase& c = GetParam();
    Connection connection(FaultConnection(c.rules));
    // These rules concern statements, so the connection itself has to succeed and leave Run to
    // meet the fault.
    ASSERT_TRUE(connection.ok()) << connection.records();
    EXPECT_EQ(connection.Run(c.sql), c.expected) << c.rules;
}

// A vertical bar separates a mode from its records, each written as state, native code, text;
// without them the driver uses its own. In the transcripts -1 is SQL_ERROR and 1 is
// SQL_SUCCESS_WITH_INFO. Row and column numbers start at 1, so "2,2" spoils the second cell of the
// second row, giving "2,!". FaultWhen ignores case, since "FROM T" matches the lower-case query.
INSTANTIATE_TEST_SUITE_P(
    Rules, FaultRun,
    ::testing::Values(
        RunCase{"FaultNativeSql=fail", kQuery,
                "SQLNativeSql -> -1\n  HY000 9001 [FaultODBC]SQLNativeSql failed\ndata: 1,one/2,two/3,three\n"},
        RunCase{"FaultNativeSql=upper", kQuery,
                "  translated 29: SELECT A, B FROM T ORDER BY A\ndata: 1,one/2,two/3,three\n"},
        RunCase{"FaultNativeSql=text:select b from t where a = 2", kQuery,
                "  translated 27: select b from t where a = 2\ndata: two\n"},
        // Longer than the 4096-byte buffer: cut, 01004, and the whole length reported.
        RunCase{"FaultNativeSql=long:5000", kQuery,
                "SQLNativeSql -> 1\n  01004 0 [FaultODBC]String data, right truncated\n"
                "  translated 5000: select a, b from t order by a /*... (4095)\n"
                "data: 1,one/2,two/3,three\n"},
        RunCase{"FaultNativeSql=long:4095", kQuery,
                "  translated 4095: select a, b from t order by a /*... (4095)\ndata: 1,one/2,two/3,three\n"},
        RunCase{"FaultNativeSql={fail|IM001,0,Driver does not support this function}", kQuery,
                "SQLNativeSql -> -1\n  IM001 0 Driver does not support this function\ndata: 1,one/2,two/3,three\n"},
        RunCase{"FaultPrepare=2", kQuery,
                "SQLPrepare -> -1\n"
                "  42000 9101 [FaultODBC]SQLPrepare failed (record 1 of 2)\n"
                "  HY000 9102 [FaultODBC]SQLPrepare failed (record 2 of 2)\n"
                "data: 1,one/2,two/3,three\n"},
        RunCase{"FaultPrepare=warn", kQuery,
                "SQLPrepare -> 1\n  01000 9190 [FaultODBC]SQLPrepare warning\ndata: 1,one/2,two/3,three\n"},
        RunCase{"FaultExecDirect=error", kQuery,
                "SQLExecDirect -> -1\n  42000 9201 [FaultODBC]SQLExecDirect failed (record 1 of 1)\n"},
        RunCase{"FaultExecDirect=error|42S02,1,no such table: t|HY000,7,second", kQuery,
                "SQLExecDirect -> -1\n  42S02 1 no such table: t\n  HY000 7 second\n"},
        RunCase{"FaultNumResultCols=1", kQuery,
                "SQLNumResultCols -> -1\n  42000 9401 [FaultODBC]SQLNumResultCols failed (record 1 of 1)\n"},
        RunCase{"FaultDescribeCol=2", kQuery,
                "SQLDescribeCol 2 -> -1\n  HY000 9501 [FaultODBC]SQLDescribeCol failed for column 2\n"
                "data: 1,one/2,two/3,three\n"},
        RunCase{"FaultFetchWarning=2", kQuery,
                "SQLFetch row 2 -> 1\n  01000 9601 [FaultODBC]Warning on row 2\ndata: 1,one/2,two/3,three\n"},
        RunCase{"FaultFetchError=3", kQuery,
                "SQLFetch row 3 -> -1\n  08S01 9602 [FaultODBC]Communication link failure\ndata: 1,one/2,two\n"},
        RunCase{"FaultFetchWarning=1;FaultFetchError=2", kQuery,
                "SQLFetch row 1 -> 1\n  01000 9601 [FaultODBC]Warning on row 1\n"
                "SQLFetch row 2 -> -1\n  08S01 9602 [FaultODBC]Communication link failure\ndata: 1,one\n"},
        RunCase{"FaultGetData=2,2", kQuery,
                "SQLGetData 2,2 -> -1\n  HY000 9701 [FaultODBC]SQLGetData failed for row 2 column 2\n"
                "data: 1,one/2,!/3,three\n"},
        // FaultWhen limits the statement rules to matching texts.
        RunCase{"FaultWhen=FROM T;FaultFetchError=1", "select 5", "data: 5\n"},
        RunCase{"FaultWhen=FROM T;FaultFetchError=1", kQuery,
                "SQLFetch row 1 -> -1\n  08S01 9602 [FaultODBC]Communication link failure\ndata: \n"},
        RunCase{"FaultAllocStmt=1", kQuery,
                "SQLAllocHandle -> -1\n  HY000 9901 [FaultODBC]Statement allocation failed\n"}));

TEST(FaultDriver, StatementAllocationFailsOnlyForTheNamedOne)
{
    // The number counts statement allocations on the connection, and each Run makes one. The
    // second therefore fails, and the third succeeds because the count has moved past 2.
    Connection c(FaultConnection("FaultAllocStmt=2"));
    ASSERT_TRUE(c.ok()) << c.records();
    EXPECT_EQ(c.Run("select 1"), "data: 1\n");
    EXPECT_EQ(c.Run("select 1"), "SQLAllocHandle -> -1\n  HY000 9901 [FaultODBC]Statement allocation failed\n");
    EXPECT_EQ(c.Run("select 1"), "data: 1\n");
}

TEST(FaultDriver, FetchErrorLastsForTheResultSet)
{
    Connection c(FaultConnection("FaultFetchError=2"));
    ASSERT_TRUE(c.ok()) << c.records();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, c.hdbc(), &stmt), SQL_SUCCESS);
    // The second pass shows that executing again starts the row count afresh: row 1 is readable
    // once more and row 2 fails again.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(SQLExecDirect(stmt, Chars(kQuery), SQL_NTS), SQL_SUCCESS);
        EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
        // Repeating the fetch does not step over the bad row; the error stays for as long as the
        // result set is open.
        EXPECT_EQ(SQLFetch(stmt), SQL_ERROR);
        // Two fetches have failed, but one record is found, because each call replaces the records
        // of the one before.
        EXPECT_EQ(Records(SQL_HANDLE_STMT, stmt), "  08S01 9602 [FaultODBC]Communication link failure\n");
        // The failed fetch leaves the cursor open, and the statement cannot be executed again
        // until it is closed.
        EXPECT_EQ(SQLCloseCursor(stmt), SQL_SUCCESS);
    }
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
}

TEST(FaultDriver, MissingCatalogFunctionsLookUnsupported)
{
    Connection c(FaultConnection("FaultMissing=Tables,Statistics"));
    ASSERT_TRUE(c.ok()) << c.records();
    // Starts as SQL_TRUE so that the check below fails if the call leaves the variable untouched.
    SQLUSMALLINT one = SQL_TRUE;
    EXPECT_EQ(SQLGetFunctions(c.hdbc(), SQL_API_SQLTABLES, &one), SQL_SUCCESS);
    EXPECT_EQ(one, SQL_FALSE);
    // This form of the question fills a bitmap covering the ODBC 3 functions, which
    // SQL_FUNC_EXISTS reads bit by bit. Both forms have to agree that the function is missing, as
    // a program may use either.
    SQLUSMALLINT all[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {};
    EXPECT_EQ(SQLGetFunctions(c.hdbc(), SQL_API_ODBC3_ALL_FUNCTIONS, all), SQL_SUCCESS);
    EXPECT_FALSE(SQL_FUNC_EXISTS(all, SQL_API_SQLTABLES));
    EXPECT_FALSE(SQL_FUNC_EXISTS(all, SQL_API_SQLSTATISTICS));
    EXPECT_TRUE(SQL_FUNC_EXISTS(all, SQL_API_SQLCOLUMNS));
    EXPECT_TRUE(SQL_FUNC_EXISTS(all, SQL_API_SQLPROCEDURES));
    // The driver manager refuses the call itself.
    EXPECT_EQ(Tables(c), "SQLTables -> -1\n  IM001 0 [unixODBC][Driver Manager]Driver does not support this function\n");
    // A function the rule does not name keeps working on the same connection.
    EXPECT_EQ(Columns(c), "rows: 3\n");
}

TEST(FaultDriver, FailingCatalogCalls)
{
    // The value "all" covers the four catalog calls tried here. They share one native code, and
    // the function's name in the text tells them apart.
    Connection c(FaultConnection("FaultCatalogError=all"));
    ASSERT_TRUE(c.ok()) << c.records();
    EXPECT_EQ(Tables(c), "SQLTables -> -1\n  HY000 9801 [FaultODBC]SQLTables failed\n");
    EXPECT_EQ(Columns(c), "SQLColumns -> -1\n  HY000 9801 [FaultODBC]SQLColumns failed\n");
    EXPECT_EQ(Procedures(c), "SQLProcedures -> -1\n  HY000 9801 [FaultODBC]SQLProcedures failed\n");
    EXPECT_EQ(Statistics(c), "SQLStatistics -> -1\n  HY000 9801 [FaultODBC]SQLStatistics failed\n");
    // Statement text rules are not catalog rules.
    EXPECT_EQ(c.Run("select 1"), "data: 1\n");
}

TEST(FaultDriver, DiagnosticsCanBeReadAgain)
{
    Connection c(FaultConnection("FaultExecDirect=2"));
    ASSERT_TRUE(c.ok()) << c.records();
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, c.hdbc(), &stmt), SQL_SUCCESS);
    ASSERT_EQ(SQLExecDirect(stmt, Chars("select 1"), SQL_NTS), SQL_ERROR);
    const std::string first = Records(SQL_HANDLE_STMT, stmt);
    // Reading does not use the records up, so a second pass gives the same text.
    EXPECT_EQ(Records(SQL_HANDLE_STMT, stmt), first);
    SQLINTEGER count = 0;
    // Record number 0 addresses the header, where SQL_DIAG_NUMBER holds the count of records. It
    // is 2, as the rule asked.
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_NUMBER, &count, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(count, 2);
    // A message cut by a short buffer: SQL_SUCCESS_WITH_INFO and the whole length.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    // Ten bytes hold nine characters and the terminator, so the message stops at "[FaultODB".
    SQLCHAR text[10] = {};
    SQLSMALLINT length = 0;
    EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 2, state, &native, text, sizeof text, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "[FaultODB");
    // The reported length is that of the whole message, 47 characters, which tells the caller how
    // large a buffer it needs.
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::string("[FaultODBC]SQLExecDirect failed (record 2 of 2)").size()));
    // The next call on the handle starts afresh.
    ASSERT_EQ(SQLExecDirect(stmt, Chars("select 1"), SQL_NTS), SQL_ERROR);
    // The records are replaced, not added to: otherwise four would be listed here instead of the
    // same two.
    EXPECT_EQ(Records(SQL_HANDLE_STMT, stmt), first);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
}

// Pairs the rules with the return code and the records expected from the attempt to connect; a
// successful one expects no records.
struct ConnectCase {
    const char* rules;
    SQLRETURN rc;
    const char* records;
};

class FaultConnect : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(FaultConnect, RefusesOrAccepts)
{
    const ConnectCase& c = GetParam();
    Connection connection(FaultConnection(c.rules));
    // Refusal is the expected result in several rows, so the code is compared instead of requiring
    // ok(). The records were saved by the constructor and can be read either way.
    EXPECT_EQ(connection.rc(), c.rc) << c.rules;
    EXPECT_EQ(connection.records(), c.records) << c.rules;
}

// FaultUID and FaultPWD set the login the driver expects, and UID and PWD are what the caller
// offers. A wrong password and an absent one give different records, 9950 and 9951, while the
// login mode substitutes a record of its own for a mismatch. An unusable value and an unknown rule
// name are both refused with 9990, quoting the rule.
INSTANTIATE_TEST_SUITE_P(
    Rules, FaultConnect,
    ::testing::Values(
        ConnectCase{"FaultConnect=refuse;UID=ann", SQL_ERROR,
                    "  28000 9950 [FaultODBC]password authentication failed for user \"ann\"\n"},
        ConnectCase{"FaultUID=ann;FaultPWD=secret;UID=ann;PWD=secret", SQL_SUCCESS, ""},
        ConnectCase{"FaultUID=ann;FaultPWD=secret;UID=ann;PWD=wrong", SQL_ERROR,
                    "  28000 9950 [FaultODBC]password authentication failed for user \"ann\"\n"},
        ConnectCase{"FaultUID=ann;FaultPWD=secret;UID=ann", SQL_ERROR, "  28000 9951 [FaultODBC]no password supplied\n"},
        ConnectCase{"FaultConnect=login|08001,101,FATAL:  password authentication failed;FaultPWD=x;PWD=y", SQL_ERROR,
                    "  08001 101 FATAL:  password authentication failed\n"},
        ConnectCase{"FaultFetchError=zero", SQL_ERROR, "  HY000 9990 [FaultODBC]Bad fault rule: FaultFetchError=zero\n"},
        ConnectCase{"FaultNoSuchRule=1", SQL_ERROR, "  HY000 9990 [FaultODBC]Bad fault rule: FaultNoSuchRule=1\n"}));

}  // namespace
