#pragma once

#include <QString>

#include <cstdint>

// The benchmark's data: a SQLite database and a private ODBC configuration naming it.
namespace BenchData {

// Makes `table` in the database at `path` with `rows` rows of six columns (integer, real,
// short text, 40-character text, date, integer), about a tenth of the values NULL.
bool MakeTable(const QString& path, const QString& table, int64_t rows, QString* error);

// Writes odbcinst.ini and odbc.ini into `folder` with one data source `dsn` over the
// database, and points the driver manager, HOME and XDG_* there. Call before any ODBC call.
void Configure(const QString& folder, const QString& dsn, const QString& databasePath);

}  // namespace BenchData
