#pragma once

#include "history/historyentry.h"

#include <QElapsedTimer>

#include <sql.h>

#include <functional>

// One run as the history keeps it: made as the run starts, it keeps the entry when the run
// ends, whichever way (unless the profile turns the history off). A run that ends without
// Finished() failed, or was cancelled when `cancelled` says so by then. Never throws: a
// history that cannot be written costs the run nothing.
class CHistoryRun final {
public:
    CHistoryRun(const char* statement, const QString& dataSource, std::function<bool()> cancelled);
    ~CHistoryRun();
    CHistoryRun(const CHistoryRun&) = delete;
    CHistoryRun& operator=(const CHistoryRun&) = delete;

    // The run is over: `rows` rows of a result with `columns` columns were listed; a
    // statement without a result set has its rows affected asked of `stmt` (-1: none).
    // `failed`: the list ended early at an error; `cancelled`: at the user's cancel (the
    // driver is then asked nothing).
    void Finished(SQLHSTMT stmt, int columns, int rows, bool failed, bool cancelled) noexcept;

private:
    HistoryEntry m_entry;
    QElapsedTimer m_timer;
    std::function<bool()> m_cancelled;
    bool m_bFinished = false;
};
