#pragma once

#include <QString>

#include <cstdint>

// The floor: the plainest ODBC loop over a statement (SQLExecDirect, then SQLFetch and one
// SQLGetData per cell into a 150-byte buffer as SQL_C_CHAR, values discarded).
struct BareFetchResult {
    double seconds = 0;
    int64_t rows = 0;
    QString error;
};

BareFetchResult BareFetch(const QString& dsn, const QString& sql);
