/*
 * Runs SQL over a plain ODBC connection, so that tests can prepare and check data. The constructor
 * connects and the destructor releases the handles; in between, Exec, TryExec and Query pass
 * through Run, which uses a new statement for each call. Run clears the last error at its start
 * and fills it on failure, so it describes the latest call.
 */
#include "support/odbcsession.h"

#include <gtest/gtest.h>

#include <sqlext.h>

#include <QByteArray>

namespace {

// Collects the records of a handle, numbered from 1, until a call no longer succeeds. The result
// is never empty, which lets TryConnect use an empty text for success.
QString Diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QString text;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length)))
            break;
        text += QStringLiteral("%1 (%2): %3\n")
                    .arg(QString::fromLatin1(reinterpret_cast<char*>(state)))
                    .arg(native)
                    .arg(QString::fromUtf8(reinterpret_cast<char*>(message)));
    }
    return text.isEmpty() ? QStringLiteral("no diagnostics") : text;
}

}  // namespace

OdbcSession::OdbcSession(const QString& connectionString, bool reportFailure)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_henv);
    // The version has to be set before a connection handle is allocated from the environment.
    SQLSetEnvAttr(m_henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_henv, &m_hdbc);
    // A login timeout of five seconds, which must be set before connecting, limits the wait for a
    // server that does not answer.
    SQLSetConnectAttr(m_hdbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    QByteArray in = connectionString.toUtf8();
    const SQLRETURN rc = SQLDriverConnect(m_hdbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS,
                                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    m_connected = SQL_SUCCEEDED(rc);
    if (!m_connected) {
        m_lastError = Diagnostics(SQL_HANDLE_DBC, m_hdbc);
        if (reportFailure)
            ADD_FAILURE() << "cannot connect with \"" << connectionString.toStdString()
                      << "\": " << m_lastError.toStdString();
    }
}

QString OdbcSession::TryConnect(const QString& connectionString)
{
    const OdbcSession session(connectionString, false);
    return session.m_connected ? QString() : session.m_lastError;
}

// Releases in reverse order: a connection must be closed before its handle is freed, and the
// environment goes last.
OdbcSession::~OdbcSession()
{
    if (m_connected)
        SQLDisconnect(m_hdbc);
    if (m_hdbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_hdbc);
    if (m_henv != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, m_henv);
}

bool OdbcSession::Exec(const QString& sql)
{
    return Run(sql, true, nullptr);
}

bool OdbcSession::TryExec(const QString& sql)
{
    return Run(sql, false, nullptr);
}

// An empty result can mean no rows, no columns or a failure; the last error tells a failure apart.
QString OdbcSession::Query(const QString& sql)
{
    QString rows;
    Run(sql, true, &rows);
    return rows;
}

bool OdbcSession::Run(const QString& sql, bool reportFailure, QString* rows)
{
    m_lastError.clear();
    if (!m_connected) {
        m_lastError = QStringLiteral("not connected");
        if (reportFailure)
            ADD_FAILURE() << "no connection for: " << sql.toStdString();
        return false;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &stmt);
    QByteArray text = sql.toUtf8();
    SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
    // An update or delete that touches no rows may return SQL_NO_DATA, which is no error.
    bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    if (ok && rows != nullptr) {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        bool cellFailed = false;
        while (!cellFailed && columns > 0 && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            for (SQLSMALLINT column = 1; column <= columns && !cellFailed; ++column) {
                QByteArray value;
                char buffer[4096];
                SQLLEN indicator = 0;
                bool isNull = false;
                // Long values come back in pieces.
                while (SQL_SUCCEEDED(rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator))) {
                    if (indicator == SQL_NULL_DATA) {
                        isNull = true;
                        break;
                    }
                    value += buffer;
                    if (rc == SQL_SUCCESS)
                        break;
                }
                cellFailed = !isNull && !SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA;
                if (column > 1)
                    *rows += u'\t';
                *rows += isNull ? QStringLiteral("NULL") : QString::fromUtf8(value);
            }
            *rows += u'\n';
        }
        // Fetching must have ended at the end of the rows; another code means that it broke off.
        // Rows read before that stay in the output.
        ok = !cellFailed && (rc == SQL_NO_DATA || columns == 0);
    }
    if (!ok) {
        // The diagnostics belong to the statement and must be read before it is freed.
        m_lastError = Diagnostics(SQL_HANDLE_STMT, stmt);
        if (reportFailure)
            ADD_FAILURE() << "failed: " << sql.toStdString() << "\n" << m_lastError.toStdString();
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}
