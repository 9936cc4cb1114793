/*
 * Opens one ODBC connection with one statement on it, and releases both on destruction. A failure
 * at either step leaves the statement handle null, which is what IsOpen tests.
 */
#include "benchconnection.h"

#include <sqlext.h>

BenchConnection::BenchConnection(const QString& dsn)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_hEnv);
    // The environment must have its ODBC version before a connection handle can be allocated on
    // it.
    SQLSetEnvAttr(m_hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_hEnv, &m_hDbc);
    QByteArray connect = "DSN=" + dsn.toUtf8();
    m_bConnected = Ok(SQLDriverConnect(m_hDbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr,
                                       0, nullptr, SQL_DRIVER_NOPROMPT));
    if (m_bConnected && !Ok(SQLAllocHandle(SQL_HANDLE_STMT, m_hDbc, &m_hStmt)))
        m_hStmt = SQL_NULL_HSTMT;
}

BenchConnection::~BenchConnection()
{
    if (m_hStmt != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_hStmt);
    if (m_bConnected)
        SQLDisconnect(m_hDbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
    SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
}
