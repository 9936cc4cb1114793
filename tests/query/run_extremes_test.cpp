// Results at the extremes: cells of 50 MB, bytes that are not UTF-8. Each on both fetch
// paths; the cells are made by the database at read time, so nothing large is stored.

#include "query/run_fixture.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "query/correlinview.h"

#include <QFile>

#include <cstring>
#include <functional>
#include <iterator>

#include <sql.h>
#include <sqlext.h>

namespace {

constexpr qint64 kCellBytes = 50 * 1024 * 1024;

// The process's peak resident bytes since the last ResetPeak.
qint64 Peak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return -1;
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    ASSERT_EQ(clear.write("5"), 1);
}

// How much the peak grows while `run` runs.
qint64 PeakGrowth(const std::function<void()>& run)
{
    ResetPeak();
    const qint64 before = Peak();
    run();
    return Peak() - before;
}

// The driver alone on a connection of its own: runs `sql` and reads the first 150 bytes of
// every cell as text, as little as the list can keep of a cell.
void ReadWithTheDriverAlone(const QString& connect, const QString& sql)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QByteArray in = connect.toUtf8();
    EXPECT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr,
                                               0, nullptr, SQL_DRIVER_NOPROMPT)));
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    QByteArray statement = sql.toUtf8();
    EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS)));
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k) {
            char cell[150];
            SQLLEN indicator = 0;
            SQLGetData(stmt, k, SQL_C_CHAR, cell, sizeof cell, &indicator);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

class RunExtremes : public RunBothPaths {
protected:
    // Runs `sql`, whose first row holds a text and a binary value of kCellBytes each: the
    // list shows `rows`, and the run needs no more memory than the driver does alone and the
    // values kept whole.
    void ExpectLargeCellsCut(const QString& sql, const QList<QStringList>& rows)
    {
        Run(sql);
        EXPECT_EQ(Messages(), QString());
        EXPECT_EQ(RowCount(), QString::number(rows.size()));
        EXPECT_EQ(Rows(), rows);
        // Measured once the allocator has seen cells this large (its first time costs more).
        const QString connect = view->m_strConnect.mid(int(std::strlen("odbc;")));
        const qint64 driver = PeakGrowth([&] { ReadWithTheDriverAlone(connect, sql); });
        const qint64 program = PeakGrowth([&] { Run(sql); });
        EXPECT_EQ(Rows(), rows);
        EXPECT_GT(driver, kCellBytes);  // the measure sees the cells
        const auto kept = static_cast<qint64>(view->m_listResults->Model()->MemoryUsed());
        EXPECT_GE(kept, 2 * qint64(kCellBytes));  // the values whole
        EXPECT_LT(program, driver + kept + 40 * 1024 * 1024) << "driver alone " << (driver >> 20) << " MB";
    }
};

QString Repeat(const char* text, int times)
{
    return QString::fromLatin1(text).repeated(times);
}

}  // namespace

TEST_P(RunExtremes, FiftyMegabyteCellsOnSqliteAreCutAt149Bytes)
{
    // Generated columns: computed when read, stored nowhere. The driver gives a BLOB's text
    // as a literal, X'...'.
    ConnectSqlite(QStringLiteral(
        "CREATE TABLE big (n INTEGER,"
        " t TEXT GENERATED ALWAYS AS (printf('%.*c', n, 'x') || 'END') VIRTUAL,"
        " b BLOB GENERATED ALWAYS AS (CAST(printf('%.*c', n, 'A') AS BLOB)) VIRTUAL);"
        "INSERT INTO big (n) VALUES (%1), (3);").arg(kCellBytes));
    ExpectLargeCellsCut(QStringLiteral("SELECT t, b, n, 'after' FROM big"),
                        {{Repeat("x", 149), "X'" + Repeat("41", 73) + "4", QString::number(kCellBytes), "after"},
                         {"xxxEND", "X'414141'", "3", "after"}});
    EXPECT_EQ(view->m_columnInfo[1].typeName, "LONGVARCHAR");
    EXPECT_EQ(view->m_columnInfo[2].typeName, "BINARY");
}

TEST_P(RunExtremes, FiftyMegabyteCellsOnPostgresqlAreCutAt149Bytes)
{
    ORRELIN_REQUIRE_PG();
    ConnectPg();
    // bytea reads as its bytes in hexadecimal.
    ExpectLargeCellsCut(QStringLiteral("SELECT repeat('x', n) || 'END' AS t, convert_to(repeat('A', n), 'UTF8') AS b,"
                                       " 'after' AS a FROM (VALUES (1, %1), (2, 3)) AS v (o, n) ORDER BY o")
                            .arg(kCellBytes),
                        {{Repeat("x", 149), Repeat("41", 74) + "4", "after"}, {"xxxEND", "414141", "after"}});
    EXPECT_EQ(view->m_columnInfo[1].typeName, "LONGVARCHAR");
    EXPECT_EQ(view->m_columnInfo[2].typeName, "LONGVARBINARY");
}

// A TEXT value holding bytes that are not UTF-8 shows each bad sequence as U+FFFD, the same
// way every time; a cut at 149 bytes never leaves half a sequence.
TEST_P(RunExtremes, BytesThatAreNotUtf8ShowAsReplacementCharacters)
{
    const QString r(QChar::ReplacementCharacter);
    const QString a147(147, u'a');
    const struct {
        const char* value;
        QString shown;
    } cases[] = {
        {"CAST(x'c328ff' AS TEXT)", r + "(" + r},  // a lead byte without its continuation, a byte never used
        {"CAST(x'41ff42' AS TEXT)", "A" + r + "B"},
        {"CAST(x'eda080' AS TEXT)", r + r + r},      // a surrogate half
        {"CAST(x'f4908080' AS TEXT)", r + r + r + r},  // beyond U+10FFFF
        {"CAST(x'c0af' AS TEXT)", r + r},            // an overlong "/"
        {"CAST(x'80' AS TEXT)", r},                  // a continuation byte alone
        {"CAST(x'e282' AS TEXT)", r + r},            // a character cut short at the end
        // Longer than the cell: the cut at 149 bytes falls after "c3 28".
        {"printf('%.*c', 147, 'a') || CAST(x'c328' AS TEXT) || 'tail'", a147 + r + "("},
        // A byte that starts no character at byte 149: cut before it.
        {"printf('%.*c', 148, 'a') || CAST(x'ff' AS TEXT) || 'tail'", a147 + "a"},
    };
    QString sql = QStringLiteral("CREATE TABLE bad (n INTEGER, v TEXT);");
    for (size_t i = 0; i < std::size(cases); ++i)
        sql += QStringLiteral("INSERT INTO bad VALUES (%1, %2);").arg(i).arg(QString::fromLatin1(cases[i].value));
    ConnectSqlite(sql);
    // Twice: the same text each time.
    for (int pass = 0; pass < 2; ++pass) {
        Run(QStringLiteral("SELECT v FROM bad ORDER BY n"));
        EXPECT_EQ(Messages(), QString());
        const QList<QStringList> rows = Rows();
        ASSERT_EQ(rows.size(), int(std::size(cases)));
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].value);
            EXPECT_EQ(rows[int(i)].front(), cases[i].shown);
        }
    }
}

ORRELIN_BOTH_FETCH_PATHS(RunExtremes);
