#include "barefetch.h"

#include <QElapsedTimer>

#include <sql.h>
#include <sqlext.h>

namespace {

bool Ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

}  // namespace

BareFetchResult BareFetch(const QString& dsn, const QString& sql)
{
    BareFetchResult result;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    QByteArray connect = "DSN=" + dsn.toUtf8();
    if (!Ok(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr, 0,
                             nullptr, SQL_DRIVER_NOPROMPT))) {
        result.error = QStringLiteral("cannot connect to %1").arg(dsn);
    } else {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        QByteArray text = sql.toUtf8();
        QElapsedTimer timer;
        timer.start();
        if (!Ok(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS))) {
            result.error = QStringLiteral("cannot execute %1").arg(sql);
        } else {
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            char cell[150];
            SQLLEN indicator = 0;
            while (Ok(SQLFetch(stmt))) {
                ++result.rows;
                for (SQLUSMALLINT k = 1; k <= static_cast<SQLUSMALLINT>(columns); ++k)
                    SQLGetData(stmt, k, SQL_C_CHAR, cell, sizeof cell, &indicator);
            }
        }
        result.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return result;
}
