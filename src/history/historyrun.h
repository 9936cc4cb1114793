#pragma once

#include "history/historyentry.h"

#include <QElapsedTimer>

#include <sql.h>

#include <atomic>

// One run as the history keeps it: made as the run starts, it keeps the entry when the run
// ends, whichever way (unless the profile turns the history off). A run that ends without
// Finished() failed, or was cancelled when `cancelled` is set by then. Never throws: a
// history that cannot be written costs the run nothing.
class CHistoryRun final {
public:
    CHistoryRun(const char* statement, const QString& dataSource, const std::atomic<bool>& cancelled);
    ~CHistoryRun();
    CHistoryRun(const CHistoryRun&) = delete;
    CHistoryRun& operator=(const CHistoryRun&) = delete;

    // The run is over: `rows` rows of a result with `columns` columns were listed; a
    // statement without a result set has its rows affected asked of `stmt` (-1: none).
    // `failed`: the list ended early at an error; `cancelled`: at the user's cancel.
    void Finished(SQLHSTMT stmt, int columns, int rows, bool failed, bool cancelled) noexcept;

private:
    HistoryEntry m_entry;
    QElapsedTimer m_timer;
    const std::atomic<bool>& m_bCancelled;
    bool m_bFinished = false;
};
