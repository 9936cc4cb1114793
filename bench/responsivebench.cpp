/*
 * Times the same query three ways, a bare ODBC block fetch, the view filling its list and the isql
 * program, first on SQLite and then on PostgreSQL when a server is named. RunResponsiveBenches
 * sets up the sources; ResponsiveBench runs the rounds, checks row counts and prints medians and
 * ratios. The block fetch and isql go by the data source name, whereas the view uses the
 * connection it already has, so it must be connected to the source under test beforehand.
 */
#include "responsivebench.h"

#include "benchconnection.h"
#include "freshmemory.h"
#include "isqlrun.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <sql.h>
#include <sqlext.h>


#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 5;

// Takes its own copy, so sorting leaves the caller's list in round order. Of five values it gives
// the third smallest, of an even count the upper of the two middle ones, and 0 for an empty list.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct ViewRun {
    double seconds = 0;   // until the filled list is painted
    double returnSeconds = 0;  // until the run has also let go of the statement
    double firstRowsMs = -1;
    double gapMs = 0;
    double gapAtMs = 0;   // where the longest gap began
    bool ok = false;
};

// One run in the window as the user makes it: the list still holds the last run's result,
// which the run replaces.
ViewRun RunView(COrrelinView* view, const QString& sql, int64_t rows)
{
    ViewRun result;
    const std::unique_ptr<char[]> statement(DuplicateString(sql));
    QElapsedTimer timer;
    // The event loop's pulse during the run: the first rows the list shows, and the longest
    // time between two turns of the loop.
    QTimer pulse;
    pulse.setInterval(1);
    // From the press on: the run's first steps (letting go of the last result) count too.
    qint64 last = 0;
    const QString expected = QString::number(rows);
    // The last run may have listed the same number of rows, so its count must go first; left in
    // place it could pass for this run's, here and in the final check.
    view->m_staticRows->setText(QString());
    double filled = -1;
    // Runs only when RunQuery lets the event loop turn, so a stretch without ticks shows up as one
    // long gap at the next tick. With ticks at 3, 5 and 45 ms the gaps are 3, 2 and 40, and the
    // result is a gap of 40 ms that began at 5 ms.
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = timer.nsecsElapsed();
        if (static_cast<double>(now - last) / 1e6 > result.gapMs) {
            result.gapMs = static_cast<double>(now - last) / 1e6;
            result.gapAtMs = static_cast<double>(last) / 1e6;
        }
        last = now;
        if (result.firstRowsMs < 0 && view->m_listResults->model()->rowCount() > 0) {
            view->m_listResults->viewport()->repaint();
            result.firstRowsMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        }
        // The run may still be letting go of the statement while the window already shows
        // the whole list and its count.
        if (filled < 0 && view->m_staticRows->text() == expected
            && view->m_listResults->model()->rowCount() == static_cast<int>(rows)) {
            view->m_listResults->viewport()->repaint();
            filled = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        }
    });
    timer.start();
    pulse.start();
    view->RunQuery(statement.get());
    pulse.stop();
    result.returnSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // No tick saw the whole list, for instance because the run returned before the next one came
    // due. The list is painted here instead, and seconds then comes out larger than returnSeconds.
    if (filled < 0) {
        QApplication::processEvents();
        view->m_listResults->viewport()->repaint();
        filled = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    result.seconds = filled;
    result.ok = view->m_staticRows->text() == QString::number(rows);
    return result;
}

// isql's own row count: one output line per row with -b -d, (the other lines are its
// "SQLRowCount" notes, which -b leaves out).
bool IsqlRowCount(const QString& dsn, const QString& sql, int64_t* rows)
{
    QProcess isql;
    isql.setProgram(QStringLiteral("isql"));
    isql.setArguments({QStringLiteral("-b"), QStringLiteral("-d,"), dsn});
    isql.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    isql.start();
    if (!isql.waitForStarted(-1))
        return false;
    isql.write(sql.toUtf8() + "\n");
    // isql reads statements until its input ends; without this it would wait for more and the loop
    // below would not finish.
    isql.closeWriteChannel();
    int64_t lines = 0;
    // Goes on until isql has ended and its output is read to the last byte; a second without
    // output while isql still runs just starts another turn.
    while (isql.state() != QProcess::NotRunning || isql.bytesAvailable() > 0) {
        if (!isql.waitForReadyRead(1000) && isql.state() == QProcess::NotRunning && isql.bytesAvailable() == 0)
            break;
        lines += isql.readAll().count('\n');
    }
    isql.waitForFinished(-1);
    *rows = lines;
    return isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0;
}

}  // namespace

double FloorSeconds(const QString& dsn, const QString& sql, int64_t* rows)
{
    *rows = 0;
    // Connecting comes before the timer starts, so the time covers executing, binding and
    // fetching.
    const BenchConnection connection(dsn);
    double seconds = -1;
    if (!connection.IsOpen())
        return seconds;
    SQLHSTMT stmt = connection.Statement();
    QByteArray text = sql.toUtf8();
    QElapsedTimer timer;
    timer.start();
    constexpr SQLULEN kRowset = 1000;
    if (BenchConnection::Ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        std::vector<std::vector<char>> buffers(static_cast<size_t>(columns));
        // One indicator for each value of a rowset: ODBC reports NULL through it, and fetching a
        // NULL into a column bound without one is an error.
        std::vector<std::vector<SQLLEN>> indicators(static_cast<size_t>(columns), std::vector<SQLLEN>(kRowset));
        SQLULEN fetched = 0;
        // An integer attribute travels in the pointer argument itself, while the fetched count
        // below is given by address. That count keeps the sum right for a short last rowset: 2,500
        // rows arrive as 1000, 1000 and 500.
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRowset), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        for (SQLSMALLINT k = 0; k < columns; ++k) {
            SQLSMALLINT type = 0;
            SQLDescribeCol(stmt, static_cast<SQLUSMALLINT>(k + 1), nullptr, 0, nullptr, &type, nullptr, nullptr,
                           nullptr);
            SQLSMALLINT cType = SQL_C_CHAR;
            SQLLEN size = 150;
            if (type == SQL_INTEGER || type == SQL_SMALLINT) {
                cType = SQL_C_ULONG;
                size = sizeof(SQLUINTEGER);
            } else if (type == SQL_NUMERIC || type == SQL_DECIMAL || type == SQL_FLOAT || type == SQL_REAL) {
                cType = SQL_C_DOUBLE;
                size = sizeof(double);
            }
            // The driver writes row r's value at r * size, so a text column takes 150 * 1000 =
            // 150,000 bytes. The buffer must not be resized once its address is bound, as long as
            // rows are fetched.
            buffers[k].resize(static_cast<size_t>(size) * kRowset);
            SQLBindCol(stmt, static_cast<SQLUSMALLINT>(k + 1), cType, buffers[k].data(), size, indicators[k].data());
        }
        // A failing fetch ends the loop just as the end of the data does, so it is the row count
        // that tells a caller the result was cut short.
        while (BenchConnection::Ok(SQLFetch(stmt)))
            *rows += static_cast<int64_t>(fetched);
        seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    return seconds;
}

double ViewRunSeconds(COrrelinView* view, const QString& sql, int64_t rows)
{
    const ViewRun run = RunView(view, sql, rows);
    return run.ok ? run.seconds : -1;
}

bool ResponsiveBench(COrrelinView* view, const QString& source, const QString& dsn, const QString& sql, int64_t rows)
{
    int64_t isqlRows = 0;
    if (!IsqlRowCount(dsn, sql, &isqlRows) || isqlRows != rows) {
        std::fprintf(stderr, "orrelin_bench: isql listed %lld rows, not %lld\n", static_cast<long long>(isqlRows),
                     static_cast<long long>(rows));
        return false;
    }
    std::vector<double> floors, runs, returns, isqls, firsts, gaps;
    QStringList gapList;
    double laterGap = 0;  // the longest of the third and later runs in the window
    for (int round = 0; round < kRounds; ++round) {
        int64_t floorRows = 0;
        const double floor = FloorSeconds(dsn, sql, &floorRows);
        if (floor < 0 || floorRows != rows) {
            std::fprintf(stderr, "orrelin_bench: the floor loop fetched %lld rows\n", static_cast<long long>(floorRows));
            return false;
        }
        const ViewRun run = RunView(view, sql, rows);
        if (!run.ok) {
            std::fprintf(stderr, "orrelin_bench: the run listed %s rows\n", qPrintable(view->m_staticRows->text()));
            return false;
        }
        QString error;
        const double isql = IsqlSeconds(dsn, sql, &error);
        if (isql < 0) {
            std::fprintf(stderr, "orrelin_bench: %s\n", qPrintable(error));
            return false;
        }
        floors.push_back(floor);
        runs.push_back(run.seconds);
        returns.push_back(run.returnSeconds);
        isqls.push_back(isql);
        firsts.push_back(run.firstRowsMs);
        gaps.push_back(run.gapMs);
        gapList.append(QStringLiteral("%1 (at %2)").arg(run.gapMs, 0, 'f', 0).arg(run.gapAtMs, 0, 'f', 0));
        // With gaps of 90, 30, 40, 60 and 45 ms the median printed as ui-gap-ms is 45, while this
        // keeps 60, the longest from the third round on.
        if (round >= 2)
            laterGap = std::max(laterGap, run.gapMs);
    }
    // Read in a process of its own, since this one has already held several results. The text size
    // is a divisor below, so zero is refused.
    const FreshMemory memory = MeasureFreshMemory(dsn, sql, 3);
    if (memory.resident < 0 || memory.text <= 0) {
        std::fprintf(stderr, "orrelin_bench: the memory reading's run failed\n");
        return false;
    }
    std::printf("%s: floor %.3f s, run %.3f s (%.3f s until it returns), isql %.3f s (medians of %d)\n",
                qPrintable(source), Median(floors), Median(runs), Median(returns), Median(isqls), kRounds);
    std::printf("%s: longest ui gap of each run, ms (and where it began): %s\n", qPrintable(source),
                qPrintable(gapList.join(QStringLiteral(", "))));
    std::printf("%s: memory after a first run in a fresh process %.1f MB for %.1f MB of text\n", qPrintable(source),
                static_cast<double>(memory.resident) / 1e6, static_cast<double>(memory.text) / 1e6);
    // Each time ratio is one median over another: a median run of 3.0 s and a median floor of 2.0
    // s print 1.500. The names are the same for both sources; the lines before them tell which one
    // is meant.
    std::printf("run/floor %.3f\nrun/isql %.3f\nmemory/text %.3f\nfirst-rows-ms %.0f\nui-gap-ms %.0f\n"
                "ui-gap-ms-third-run-on %.0f\n",
                Median(runs) / Median(floors), Median(runs) / Median(isqls),
                static_cast<double>(memory.resident) / static_cast<double>(memory.text), Median(firsts), Median(gaps),
                laterGap);
    std::fflush(stdout);
    return true;
}

bool PreparePg(const QString& dsn, const QString& table, int64_t rows, QString* error)
{
    // An empty error with a false result means that no server is named, so text left by the caller
    // must go first.
    error->clear();
    const QByteArray port = qgetenv("ORRELIN_PG_PORT");
    if (port.isEmpty())
        return false;
    QFile drivers(qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbcinst.ini"));
    QFile sources(qEnvironmentVariable("ODBCINI"));
    if (!drivers.open(QIODevice::Append) || !sources.open(QIODevice::Append)) {
        *error = QStringLiteral("cannot add the PostgreSQL data source");
        return false;
    }
    // The leading line feed starts the section on a line of its own. Its name must match the
    // Driver entry of the data source below.
    drivers.write("\n[PostgreSQL Bench]\nDriver=psqlodbca.so\nUsageCount=1\n");
    sources.write("\n[" + dsn.toUtf8() + "]\nDriver=PostgreSQL Bench\nServername=" + qgetenv("ORRELIN_PG_HOST")
                  + "\nPort=" + port + "\nDatabase=" + qgetenv("ORRELIN_PG_DATABASE") + "\nUsername="
                  + qgetenv("ORRELIN_PG_USER") + "\nPassword=" + qgetenv("ORRELIN_PG_PASSWORD")
                  + "\nUseDeclareFetch=0\n");
    // The driver manager reads these files when connecting, so what QFile still buffers must be
    // written out first.
    drivers.close();
    sources.close();

    const BenchConnection connection(dsn);
    if (!connection.IsOpen()) {
        *error = QStringLiteral("cannot connect to %1").arg(dsn);
        return false;
    }
    SQLHSTMT stmt = connection.Statement();
    bool ok = true;
    // About a tenth of the values NULL, as in the SQLite table.
    const QStringList statements{
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(table),
        QStringLiteral("CREATE TABLE %1 AS SELECT "
                       "CASE WHEN random() < 0.1 THEN NULL ELSE g END::integer AS id, "
                       "CASE WHEN random() < 0.1 THEN NULL ELSE (random() * 100000 - 20000)::real END AS amount, "
                       "CASE WHEN random() < 0.1 THEN NULL ELSE substr(md5(g::text), 1, 3 + g % 6) END AS code, "
                       "CASE WHEN random() < 0.1 THEN NULL ELSE rpad(md5(g::text), 40, 'x') END AS note, "
                       "CASE WHEN random() < 0.1 THEN NULL ELSE date '1990-01-01' + (g % 12000) END AS day, "
                       "CASE WHEN random() < 0.1 THEN NULL ELSE (g % 2000001) - 1000000 END::integer AS qty "
                       "FROM generate_series(1, %2) AS g")
            .arg(table)
            .arg(rows),
    };
    // The table is dropped first, since CREATE TABLE fails on one left by an earlier run, and a
    // failure stops the loop before the next statement. Where the value is not NULL, g = 1 gives a
    // code of 4 characters, the day 1990-01-02 and a qty of -999999.
    for (const QString& sql : statements) {
        QByteArray text = sql.toUtf8();
        if (!BenchConnection::Ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
            *error = QStringLiteral("cannot run on PostgreSQL: %1").arg(sql);
            ok = false;
            break;
        }
    }
    return ok;
}

bool RunResponsiveBenches(COrrelinView* view, const QString& sqliteDsn, const QString& table, int64_t rows)
{
    const QString sql = QStringLiteral("SELECT * FROM %1").arg(table);
    if (!ResponsiveBench(view, QStringLiteral("SQLite (StepAPI=1)"), sqliteDsn, sql, rows))
        return false;
    const QString pgDsn = QStringLiteral("OrrelinBenchPg");
    QString error;
    if (!PreparePg(pgDsn, table, rows, &error)) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "orrelin_bench: %s\n", qPrintable(error));
            return false;
        }
        std::printf("PostgreSQL: no server named (ORRELIN_PG_*), not measured\n");
        return true;
    }
    // The view's own connection goes to the server for these runs.
    if (!view->Connect(pgDsn)) {
        std::fprintf(stderr, "orrelin_bench: the view cannot connect to %s\n", qPrintable(pgDsn));
        return false;
    }
    // Nothing here connects the view back to sqliteDsn; a caller that goes on with SQLite must
    // connect it again.
    return ResponsiveBench(view, QStringLiteral("PostgreSQL (UseDeclareFetch=0)"), pgDsn, sql, rows);
}
