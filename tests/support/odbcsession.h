#pragma once

#include <QString>

#include <sql.h>

// One connection of its own for setting up or checking rows beside the code under test:
// connects without prompting, frees everything on destruction. A failing call records a
// test failure with the driver's diagnostics (and the call returns false / empty).
class OdbcSession final {
public:
    explicit OdbcSession(const QString& connectionString) : OdbcSession(connectionString, true) {}
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    // Connects and disconnects again without recording a failure: "" when the connection
    // worked, else the driver's diagnostics.
    static QString TryConnect(const QString& connectionString);

    bool IsOpen() const { return m_connected; }
    SQLHDBC Handle() const { return m_hdbc; }

    // Runs one statement (autocommit).
    bool Exec(const QString& sql);
    // Runs a query and returns its rows, one line each ending in '\n', values separated by
    // tabs, a NULL written as "NULL".
    QString Query(const QString& sql);
    // The diagnostics of the last failure, "" when the last call succeeded.
    QString LastError() const { return m_lastError; }

    // Like Exec, but a failure is only reported through the result and LastError().
    bool TryExec(const QString& sql);

private:
    OdbcSession(const QString& connectionString, bool reportFailure);
    bool Run(const QString& sql, bool reportFailure, QString* rows);

    SQLHENV m_henv = SQL_NULL_HENV;
    SQLHDBC m_hdbc = SQL_NULL_HDBC;
    bool m_connected = false;
    QString m_lastError;
};
