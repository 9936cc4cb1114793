#include "query/workdone.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>

WorkDone::WorkDone() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_fd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

WorkDone::~WorkDone()
{
    close(m_fd);
}

void WorkDone::Signal()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
}

void WorkDone::Clear()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(m_fd, &count, sizeof count);
}

void WorkDone::WaitFor(const std::function<void()>& work, const std::function<void()>& tick)
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QTimer ticker;
    if (tick) {
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&tick] { tick(); });
        ticker.start(kTickMs);
    }
    WorkDone finished;
    QSocketNotifier notifier(finished.Descriptor(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        finished.Clear();
        loop.quit();
    });
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
        finished.Signal();
    });
    // The loop also ends when the application is told to quit: the work is waited for
    // all the same, the window still answering.
    while (!done.load()) {
        loop.exec();
        // Once the application has been told to quit, exec returns at once: wait without spinning.
        if (!done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
