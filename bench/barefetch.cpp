/*
 * Times one statement from execution to the last row, on a connection opened for this call alone.
 * The clock starts after connecting, so the seconds cover execution, fetching and the conversion
 * of cells to text, but not the connection.
 */
#include "barefetch.h"

#include "benchconnection.h"

#include <QElapsedTimer>

#include <sql.h>
#include <sqlext.h>

BareFetchResult BareFetch(const QString& dsn, const QString& sql)
{
    BareFetchResult result;
    const BenchConnection connection(dsn);
    if (!connection.IsOpen()) {
        result.error = QStringLiteral("cannot connect to %1").arg(dsn);
        return result;
    }
    SQLHSTMT stmt = connection.Statement();
    QByteArray text = sql.toUtf8();
    QElapsedTimer timer;
    timer.start();
    if (!BenchConnection::Ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
        result.error = QStringLiteral("cannot execute %1").arg(sql);
    } else {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        char cell[150];
        SQLLEN indicator = 0;
        while (BenchConnection::Ok(SQLFetch(stmt))) {
            ++result.rows;
            // ODBC numbers result columns from 1, as column 0 is the bookmark, so the loop runs up
            // to and including `columns`.
            for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k)
                SQLGetData(stmt, k, SQL_C_CHAR, cell, sizeof cell, &indicator);
        }
    }
    result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return result;
}
