#pragma once

#include <QString>

#include <sql.h>

// A connection of the benchmark's own to a data source, with one statement on it; every
// handle is freed, in reverse order, when it goes.
class BenchConnection final {
public:
    explicit BenchConnection(const QString& dsn);
    ~BenchConnection();
    BenchConnection(const BenchConnection&) = delete;
    BenchConnection& operator=(const BenchConnection&) = delete;

    bool IsOpen() const { return m_hStmt != SQL_NULL_HSTMT; }
    SQLHSTMT Statement() const { return m_hStmt; }

    static bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

private:
    SQLHENV m_hEnv = SQL_NULL_HENV;
    SQLHDBC m_hDbc = SQL_NULL_HDBC;
    SQLHSTMT m_hStmt = SQL_NULL_HSTMT;
    bool m_bConnected = false;
};
