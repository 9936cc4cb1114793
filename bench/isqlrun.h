#pragma once

#include <QString>

// `isql -b -d, <dsn>` fed `sql` on its standard input, output to /dev/null; the wall time
// in seconds, or a negative number when it could not run.
double IsqlSeconds(const QString& dsn, const QString& sql, QString* error);
