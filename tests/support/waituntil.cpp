#include "support/waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // What the caller's events deleted later goes now, as it would once their
        // handlers returned to the program's own loop (a nested loop keeps them).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QEventLoop slice;
        QTimer::singleShot(std::min<qint64>(10, deadline.remainingTime()), &slice, &QEventLoop::quit);
        slice.exec();
    }
}
