#pragma once

#include <QString>

#include <cstdint>

class COrrelinView;

// The fastest way the driver delivers the rows: rowsets of 1000 into bound buffers of the
// view's C types and sizes. Returns seconds, -1 on failure; `rows` gets the count.
double FloorSeconds(const QString& dsn, const QString& sql, int64_t* rows);

// One run of `sql` in the view as the user makes it, replacing the list's last result:
// seconds from the press until the filled list (`rows` rows) is painted, -1 when the count
// is wrong.
double ViewRunSeconds(COrrelinView* view, const QString& sql, int64_t rows);

// Runs `sql` (`rows` rows) at least five times each way, alternating: the bound block-fetch
// loop (the floor), the view's run until the filled list is painted, and isql. Prints the
// medians' ratios and, for the view's runs, the time to the first rows shown and the longest
// time the event loop did not answer, under the heading `source`. Returns false (after
// saying why) when a row count is wrong.
bool ResponsiveBench(COrrelinView* view, const QString& source, const QString& dsn, const QString& sql, int64_t rows);

// When the environment names a PostgreSQL server (ORRELIN_PG_*, as scripts/pg-server.sh
// writes them), adds the data source `dsn` for it (psqlODBC, UseDeclareFetch=0) to the
// private ODBC configuration and makes `table` there: `rows` rows of the same six columns
// as the SQLite table. False (with `error` empty) when no server is named.
bool PreparePg(const QString& dsn, const QString& table, int64_t rows, QString* error);

// Both data sources in turn, SQLite first: `table` of `rows` rows behind `sqliteDsn`, then
// the same on PostgreSQL when a server is named. False when a bench failed.
bool RunResponsiveBenches(COrrelinView* view, const QString& sqliteDsn, const QString& table, int64_t rows);
