#pragma once

#include <QString>

#include <cstdint>

class COrrelinView;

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
