/*
 * One mutex orders two threads: the worker marks its driver calls with Enter and Leave, and a
 * request thread started by Ask sends SQLCancel only while that mark stands. Until Arm has run the
 * handle is null and a request sends nothing. Finish bars further requests, joins the thread and
 * frees the spare statement.
 */
#include "query/cancelgate.h"

#include <sqlext.h>

#include <cstring>
#include <system_error>

CancelGate::~CancelGate()
{
    Finish();
}

namespace {

// The drivers whose cancel is the connection's and closes the statement it is given.
bool InterruptsTheConnection(SQLHDBC hdbc)
{
    char name[64] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof name, &length);
    return (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && std::strcmp(name, "SQLite") == 0;
}

}  // namespace

void CancelGate::Arm(SQLHDBC hdbc, SQLHSTMT statement)
{
    SQLHSTMT spare = SQL_NULL_HSTMT;
    if (InterruptsTheConnection(hdbc)) {
        const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &spare);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            spare = SQL_NULL_HSTMT;  // no cancel then, rather than one that may crash
        statement = spare;
    }
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_hSpare = spare;
    m_hStmt = statement;
}

bool CancelGate::Enter()
{
    // The flag is tested and the call marked under one lock: a cancel is either seen here, or its
    // request finds m_bInCall set.
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (m_bCancelled.load())
        return false;
    m_bInCall = true;
    return true;
}

bool CancelGate::Leave()
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    m_bInCall = false;
    return m_bCancelled.load();
}

void CancelGate::Cancel()
{
    m_bCancelled.store(true);
    Ask();
}

void CancelGate::Repeat()
{
    if (!m_bCancelled.load() || m_nRepeats >= kMaxRepeats)
        return;
    ++m_nRepeats;
    Ask();
}

void CancelGate::Ask()
{
    if (m_bAsking.load())
        return;  // the last request is still on its way
    // The earlier thread has cleared m_bAsking and is ending; assigning over a joinable
    // std::thread would end the program.
    if (m_asker.joinable())
        m_asker.join();
    m_bAsking.store(true);
    const auto ask = [this] {
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            if (m_bInCall && !m_bFinished && m_hStmt != SQL_NULL_HSTMT)
                SQLCancel(m_hStmt);
        }
        m_bAsking.store(false);
    };
    try {
        m_asker = std::thread(ask);
    } catch (const std::system_error&) {
        ask();  // no thread to be had: asked from here, the window waiting
    }
}

void CancelGate::Finish()
{
    {
        // Released before the join, since the request thread may be waiting for this mutex.
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_bFinished = true;
    }
    if (m_asker.joinable())
        m_asker.join();
    if (m_hSpare != SQL_NULL_HSTMT)
        SQLFreeHandle(SQL_HANDLE_STMT, m_hSpare);
    // Lets the destructor call Finish again without a second free.
    m_hSpare = SQL_NULL_HSTMT;
}
