#pragma once

#include <sql.h>

#include <atomic>
#include <mutex>
#include <thread>

// A run's cancel, as the driver sees it. The worker makes each driver call that may take
// long (prepare, execute, a fetch) between Enter and Leave; Cancel then asks the driver to
// stop that call with SQLCancel, from a thread of its own so that the window goes on
// answering however long the driver takes to send its request.
//
// SQLCancel goes only to a call in flight. The driver manager treats a SQLCancel that finds
// no call running as SQLFreeStmt(SQL_CLOSE): the cursor is gone, and a read on it from the
// worker at that moment would fail. So after a cancel the worker makes no driver call on
// the statement at all, and a fetch that returns as the cancel comes is not read from.
//
// What the drivers make of it: SQLite's interrupts the statement at once (the fetch or
// execute fails, "interrupted") and closes it; psqlODBC sends the server a cancel request
// while the statement executes, with UseDeclareFetch=1 too (the first rows come with the
// execute), but ignores one during a later fetch of the cursor, which then runs to its end;
// MariaDB's kills the query on the server during the execute (its fetches read rows it
// already holds). A driver set to Threading=3 takes SQLCancel only once the call is over.
//
// The SQLite driver's SQLCancel interrupts the connection and then closes the statement it
// is given, with no lock against the fetch still running on it: both free the same rows.
// Its interrupt being the connection's, it is given a spare statement of the connection
// instead, which has nothing to close.
class CancelGate final {
public:
    CancelGate() = default;
    ~CancelGate();
    CancelGate(const CancelGate&) = delete;
    CancelGate& operator=(const CancelGate&) = delete;

    // The statement a cancel asks about, once it exists, on the connection `hdbc`.
    void Arm(SQLHDBC hdbc, SQLHSTMT statement);

    // Worker: a call is about to be made; false once cancelled (then it is not made).
    bool Enter();
    // Worker: the call has returned; true when a cancel has come meanwhile (or before).
    bool Leave();
    bool Cancelled() const { return m_bCancelled.load(); }

    // Window thread: the user cancelled.
    void Cancel();
    // Window thread, a few times a second while the worker works: a cancel that came just
    // before the driver began the call found nothing to stop, so it is asked again while
    // that call is still in flight (a few times only: some calls cannot be stopped).
    void Repeat();
    // Waits for a request still being sent; after it no request goes to the driver. Before
    // the statement is freed.
    void Finish();

private:
    void Ask();

    static constexpr int kMaxRepeats = 25;

    std::mutex m_mutex;  // held over each SQLCancel: a call cannot end (and the worker read on) under it
    SQLHSTMT m_hStmt = SQL_NULL_HSTMT;   // what SQLCancel is given: the statement or the spare
    SQLHSTMT m_hSpare = SQL_NULL_HSTMT;
    bool m_bInCall = false;
    bool m_bFinished = false;
    std::atomic<bool> m_bCancelled{false};
    std::atomic<bool> m_bAsking{false};
    int m_nRepeats = 0;  // window thread only
    std::thread m_asker;
};
