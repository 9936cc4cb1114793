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

void WhenInLoop(QObject* owner, std::function<bool()> condition, std::function<void()> action)
{
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, condition = std::move(condition), action = std::move(action)] {
        if (!condition())
            return;
        poll->stop();
        poll->deleteLater();
        action();
    });
    poll->start(10);
}
