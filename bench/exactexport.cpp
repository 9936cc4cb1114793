/*
 * Checks an export against what the driver itself delivers. WriteDriverValues fetches the
 * statement over its own connection and writes one compact JSON array a line for each row; a cell
 * is null, or a pair of a tag and a text, "f" for floating-point columns and "s" for the rest.
 * ReadBackEquals then leaves the comparison to the Python script and turns its exit code into the
 * result.
 */
#include "exactexport.h"

#include "benchconnection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

bool WriteDriverValues(const QString& dsn, const QString& sql, const QString& path, QString* error)
{
    const BenchConnection connection(dsn);
    if (!connection.IsOpen()) {
        *error = QStringLiteral("cannot connect to %1").arg(dsn);
        return false;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    SQLHSTMT stmt = connection.Statement();
    // SQLExecDirect takes a pointer to non-const text, hence the local copy; SQL_NTS relies on the
    // zero that QByteArray keeps at its end.
    QByteArray text = sql.toUtf8();
    if (!BenchConnection::Ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        *error = QStringLiteral("cannot execute %1").arg(sql);
        return false;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    // ODBC counts columns from 1, so one extra element lets types[k] belong to column k; types[0]
    // stays unused.
    std::vector<SQLSMALLINT> types(static_cast<size_t>(columns) + 1, 0);
    for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k)
        SQLDescribeCol(stmt, k, nullptr, 0, nullptr, &types[k], nullptr, nullptr, nullptr);
    QByteArray lines;
    while (BenchConnection::Ok(SQLFetch(stmt))) {
        QJsonArray row;
        for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k) {
            SQLLEN indicator = 0;
            // Floating-point cells are fetched as binary doubles, so the driver's own number
            // formatting plays no part.
            if (types[k] == SQL_FLOAT || types[k] == SQL_REAL || types[k] == SQL_DOUBLE) {
                double value = 0;
                SQLGetData(stmt, k, SQL_C_DOUBLE, &value, 0, &indicator);
                char digits[64];
                // Without a precision, to_chars writes the shortest digits that read back as the
                // same double, such as 0.1, and these fit easily in 64 characters.
                const auto done = std::to_chars(digits, digits + sizeof digits, value);
                row.append(indicator == SQL_NULL_DATA
                               ? QJsonValue()
                               : QJsonValue(QJsonArray{QStringLiteral("f"), QString::fromLatin1(digits, done.ptr - digits)}));
                continue;
            }
            std::string value;
            char piece[4096];
            SQLRETURN rc;
            // A cell longer than the buffer comes in pieces: SQLGetData answers
            // SQL_SUCCESS_WITH_INFO while more is left and SQL_SUCCESS with the last piece.
            do {
                rc = SQLGetData(stmt, k, SQL_C_CHAR, piece, sizeof piece, &indicator);
                if (!BenchConnection::Ok(rc) || indicator == SQL_NULL_DATA)
                    break;
                // The indicator gives the bytes left before this call. A 10,000-byte cell reports
                // 10000, 5905 and 1810: the first two exceed the buffer, so strnlen finds the 4095
                // bytes delivered, and the last is taken by its indicator. A negative indicator
                // for an unknown total also goes to strnlen.
                value.append(piece, indicator >= 0 && indicator < SQLLEN(sizeof piece) ? size_t(indicator)
                                                                                        : strnlen(piece, sizeof piece - 1));
            } while (rc == SQL_SUCCESS_WITH_INFO);
            row.append(indicator == SQL_NULL_DATA
                           ? QJsonValue()
                           : QJsonValue(QJsonArray{QStringLiteral("s"), QString::fromStdString(value)}));
        }
        lines += QJsonDocument(row).toJson(QJsonDocument::Compact) + '\n';
        // Written out at about each mebibyte, so a large result does not pile up in memory.
        if (lines.size() > (1 << 20)) {
            out.write(lines);
            lines.clear();
        }
    }
    out.write(lines);
    return out.flush();
}

bool ReadBackEquals(const QString& csv, const QString& driverValues)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(ORRELIN_BENCH_SOURCE_DIR "/readback.py"), csv, driverValues});
    std::fflush(stdout);
    // Waits without a time limit. A script that cannot start, crashes or exits with a code other
    // than 0 counts as not equal.
    return python.waitForFinished(-1) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}
