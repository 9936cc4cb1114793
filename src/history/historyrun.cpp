/*
 * Records one statement run as a history entry. The constructor notes text, source and start time,
 * Finished fills in duration and outcome, and the destructor writes the entry to the user's store.
 * Exceptions are caught on the way, so keeping the history cannot disturb the run.
 */
#include "history/historyrun.h"

#include "history/queryhistory.h"

#include <sqlext.h>

CHistoryRun::CHistoryRun(const char* statement, const QString& dataSource, std::function<bool()> cancelled)
    : m_cancelled(std::move(cancelled))
{
    // Started outside the try, so the duration can be read even when copying the texts fails.
    m_timer.start();
    try {
        m_entry.ranAt = QDateTime::currentDateTime();
        m_entry.dataSource = dataSource;
        m_entry.text = QString::fromUtf8(statement);
    } catch (...) {
        m_entry.text.clear();  // nothing to keep
    }
}

void CHistoryRun::Finished(SQLHSTMT stmt, int columns, int rows, bool failed, bool cancelled) noexcept
{
    m_entry.durationMs = m_timer.elapsed();
    HistoryOutcome& outcome = m_entry.outcome;
    // Cancelled wins over failed when both are set. An error after 12 listed rows gives Failed
    // with count 12; without columns the count is -1.
    if (cancelled || failed) {
        outcome = {cancelled ? HistoryOutcome::Cancelled : HistoryOutcome::Failed, columns > 0 ? rows : -1};
    } else if (columns > 0) {
        outcome = {HistoryOutcome::Rows, rows};
    } else {
        SQLLEN affected = -1;
        if (stmt == SQL_NULL_HSTMT || !SQL_SUCCEEDED(SQLRowCount(stmt, &affected)))
            affected = -1;
        // Zero affected rows still count as RowsAffected; only a negative number, from the driver
        // or from a failed call, becomes Done.
        outcome = affected >= 0 ? HistoryOutcome{HistoryOutcome::RowsAffected, qint64(affected)}
                                : HistoryOutcome{HistoryOutcome::Done, -1};
    }
    m_bFinished = true;
}

CHistoryRun::~CHistoryRun()
{
    // The destructor may run while another exception unwinds the stack, where a second one
    // escaping would end the program.
    try {
        if (m_entry.text.isEmpty() || !CQueryHistory::IsEnabled())
            return;
        if (!m_bFinished) {
            m_entry.durationMs = m_timer.elapsed();
            // An empty m_cancelled is tested first, since calling it would throw.
            m_entry.outcome = {m_cancelled && m_cancelled() ? HistoryOutcome::Cancelled : HistoryOutcome::Failed, -1};
        }
        CQueryHistory::ForUser().Add(m_entry);
    } catch (...) {
        // The run has ended as it did; only its entry is lost.
    }
}
