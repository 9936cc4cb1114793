/*
 * Runs window timers keyed by window and id, either on Qt timers or on a manually advanced clock.
 * SetTimer, KillTimer and timeGetTime ask g_pClock at each call: while a CTimerClock is installed
 * they use its list and its time, otherwise QTimer children of the window and the monotonic clock.
 * A timer belongs to the side it was started on, so the clock has to be in place before the timers
 * it should drive.
 */
#include "framework/timerclock.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <ctime>

namespace {

CTimerClock* g_pClock = nullptr;

constexpr char kTimerIdProperty[] = "wndTimerId";
constexpr char kTickPendingProperty[] = "wndTimerTickPending";

UINT g_nSpeedUp = 1;

QTimer* FindTimer(QWidget* window, UINT_PTR id)
{
    const QList<QTimer*> timers = window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    for (QTimer* timer : timers) {
        const QVariant value = timer->property(kTimerIdProperty);
        // A QTimer without the property would convert to 0 and match id 0, which KillTimer lets
        // through.
        if (value.isValid() && value.toULongLong() == id)
            return timer;
    }
    return nullptr;
}

}  // namespace

// Clocks nest: each remembers the one it covers and its destructor puts that back, so they must be
// destroyed in reverse order of creation.
CTimerClock::CTimerClock(std::uint32_t start) : m_now64(start), m_now(start), m_pPrevious(g_pClock)
{
    g_pClock = this;
}

CTimerClock::~CTimerClock()
{
    g_pClock = m_pPrevious;
}

CTimerClock* CTimerClock::Current()
{
    return g_pClock;
}

// The search starts afresh after each tick because a tick may change m_timers. With a period of
// 30, Advance(100) from 0 fires at 30, 60 and 90, ends at 100 and leaves the timer due at 120.
void CTimerClock::Advance(std::uint32_t ms)
{
    const std::uint64_t target = m_now64 + ms;
    for (;;) {
        qsizetype next = -1;
        for (qsizetype i = 0; i < m_timers.size(); ++i) {
            const Timer& t = m_timers.at(i);
            if (t.window == nullptr || t.due > target)
                continue;
            if (next == -1 || t.due < m_timers.at(next).due
                || (t.due == m_timers.at(next).due && t.order < m_timers.at(next).order))
                next = i;
        }
        if (next == -1)
            break;
        Timer& t = m_timers[next];
        // A tick that advanced the clock itself may have passed this due time; the timer then
        // fires late and time does not run backwards.
        if (t.due > m_now64) {
            m_now += static_cast<std::uint32_t>(t.due - m_now64);
            m_now64 = t.due;
        }
        // Rearmed before the tick, so a nested Advance sees the next due time. The new order
        // number puts it behind timers already waiting for the same moment.
        t.due += t.period;
        t.order = m_nextOrder++;
        const UINT_PTR id = t.id;
        const std::function<void(UINT_PTR)> tick = t.tick;  // the tick may kill its own timer
        tick(id);
    }
    if (target > m_now64) {
        m_now += static_cast<std::uint32_t>(target - m_now64);
        m_now64 = target;
    }
    m_timers.removeIf([](const Timer& t) { return t.window == nullptr; });
}

int CTimerClock::TimerCount(const QWidget* window) const
{
    int count = 0;
    for (const Timer& t : m_timers) {
        if (t.window != nullptr && (window == nullptr || t.window == window))
            ++count;
    }
    return count;
}

void CTimerClock::Set(QWidget* window, UINT_PTR id, UINT elapse, std::function<void(UINT_PTR)> tick)
{
    Kill(window, id);
    Timer t;
    t.window = window;
    t.id = id;
    // A period of 0 would keep the timer due forever and Advance would never end.
    t.period = qMax<UINT>(elapse, 1);
    t.due = m_now64 + t.period;
    t.order = m_nextOrder++;
    t.tick = std::move(tick);
    m_timers += t;
}

bool CTimerClock::Kill(QWidget* window, UINT_PTR id)
{
    for (qsizetype i = 0; i < m_timers.size(); ++i) {
        if (m_timers.at(i).window == window && m_timers.at(i).id == id) {
            m_timers.removeAt(i);
            return true;
        }
    }
    return false;
}

UINT_PTR SetTimer(QWidget* window, UINT_PTR id, UINT elapse, std::function<void(UINT_PTR)> tick)
{
    if (window == nullptr || id == 0)
        return 0;
    if (g_pClock != nullptr) {
        g_pClock->Set(window, id, elapse, std::move(tick));
        return id;
    }
    QTimer* timer = FindTimer(window, id);
    if (timer != nullptr) {
        // A tick of the old callback that is still waiting is dropped with it.
        timer->stop();
        // Deletion is deferred since this may run inside the timer's own tick; clearing the id
        // hides the timer from FindTimer until then.
        timer->deleteLater();
        timer->setProperty(kTimerIdProperty, QVariant());
    }
    timer = new QTimer(window);
    timer->setProperty(kTimerIdProperty, QVariant::fromValue<qulonglong>(id));
    timer->setTimerType(Qt::PreciseTimer);
    // Qt does not deliver a timer's event again while the previous one is still being
    // handled, and a tick that opens a modal box holds it until the box closes. So each
    // tick runs from an event of its own: the timer goes on ticking under such a box, and
    // at most one tick of a timer is waiting at a time, however slow its handler.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, id, tick = std::move(tick)] {
        if (timer->property(kTickPendingProperty).toBool())
            return;
        timer->setProperty(kTickPendingProperty, true);
        QMetaObject::invokeMethod(
            timer,
            [timer, id, tick] {
                // Cleared before the tick, so a timeout during a modal box can queue the next one.
                timer->setProperty(kTickPendingProperty, false);
                if (timer->isActive())  // not killed meanwhile
                    tick(id);
            },
            Qt::QueuedConnection);
    });
    // With a factor of 20, 50 ms becomes 2 and 5 ms becomes 1, not 0.
    timer->start(static_cast<int>(qMin<UINT>(qMax<UINT>(elapse / g_nSpeedUp, 1), INT_MAX)));
    return id;
}

BOOL KillTimer(QWidget* window, UINT_PTR id)
{
    if (window == nullptr)
        return FALSE;
    if (g_pClock != nullptr)
        return g_pClock->Kill(window, id) ? TRUE : FALSE;
    QTimer* timer = FindTimer(window, id);
    if (timer == nullptr)
        return FALSE;
    timer->stop();
    timer->deleteLater();
    timer->setProperty(kTimerIdProperty, QVariant());
    return TRUE;
}

void SpeedUpTimers(UINT factor)
{
    g_nSpeedUp = qMax<UINT>(factor, 1);
}

std::uint32_t timeGetTime()
{
    if (g_pClock != nullptr)
        return g_pClock->Now();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u
        + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}
