#pragma once

#include "framework/afx.h"

#include <QList>
#include <QPointer>

#include <cstdint>
#include <functional>

class QWidget;

using UINT_PTR = std::uintptr_t;

// Window timers and the system millisecond clock. Normally they are Qt's timers and the
// time since boot; a test installs a CTimerClock, which then holds the time and fires the
// window timers only when Advance moves it on.
class CTimerClock final {
public:
    explicit CTimerClock(std::uint32_t start = 0);
    ~CTimerClock();
    CTimerClock(const CTimerClock&) = delete;
    CTimerClock& operator=(const CTimerClock&) = delete;

    static CTimerClock* Current();

    std::uint32_t Now() const { return m_now; }
    void SetNow(std::uint32_t now) { m_now = now; }
    // Moves the time on by `ms`, firing each timer that falls due on the way at its own
    // time, earliest first (timers due at once in the order they were set). A tick may
    // set or kill timers and may advance the clock itself (a modal box that stays open).
    void Advance(std::uint32_t ms);
    // The timers running on `window` (all windows when null).
    int TimerCount(const QWidget* window = nullptr) const;

    // Used by SetTimer and KillTimer while the clock is installed.
    void Set(QWidget* window, UINT_PTR id, UINT elapse, std::function<void(UINT_PTR)> tick);
    bool Kill(QWidget* window, UINT_PTR id);

private:
    struct Timer {
        QPointer<QWidget> window;
        UINT_PTR id = 0;
        std::uint64_t period = 0;
        std::uint64_t due = 0;
        std::uint64_t order = 0;
        std::function<void(UINT_PTR)> tick;
    };

    std::uint64_t m_now64 = 0;  // not wrapping, for ordering
    std::uint32_t m_now = 0;
    std::uint64_t m_nextOrder = 0;
    QList<Timer> m_timers;
    CTimerClock* m_pPrevious;
};

// Starts (or restarts) timer `id` of `window`: `tick` runs every `elapse` ms with the id
// until KillTimer, or until the window goes. Returns the id, 0 when it cannot start.
UINT_PTR SetTimer(QWidget* window, UINT_PTR id, UINT elapse, std::function<void(UINT_PTR)> tick);
// Stops timer `id` of `window`; FALSE when no such timer runs.
BOOL KillTimer(QWidget* window, UINT_PTR id);
// For tests of the real timers: the window timers started from now on run `factor` times as
// often as asked (every millisecond at most often); 1 gives back their own periods. A
// CTimerClock is not affected.
void SpeedUpTimers(UINT factor);
// Milliseconds since the system started, wrapping every 2^32 ms.
std::uint32_t timeGetTime();
