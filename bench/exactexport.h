#pragma once

#include <QString>

// Writes the values a bare fetch of `sql` gets from the driver, whole, to `path` as
// bench/readback.py reads them. False (and `error`) on failure.
bool WriteDriverValues(const QString& dsn, const QString& sql, const QString& path, QString* error);

// Runs bench/readback.py on an export and the driver's values; its verdict is printed.
bool ReadBackEquals(const QString& csv, const QString& driverValues);
