#pragma once

#include <functional>

// The worker's "done" to the waiting event loop: a counter the loop watches as a file.
// The worker touches no Qt object, so no state of Qt's is shared between the threads.
class WorkDone final {
public:
    WorkDone();
    ~WorkDone();
    WorkDone(const WorkDone&) = delete;
    WorkDone& operator=(const WorkDone&) = delete;

    int Descriptor() const { return m_fd; }
    void Signal();
    void Clear();

    // The run's driver calls that may take long (preparing, executing, fetching) are made
    // on a thread of their own while the window goes on answering in a local event loop,
    // as under a modal progress dialog. Returns once `work` has returned, throwing what it
    // threw; `tick` runs on this thread every kTickMs milliseconds meanwhile.
    static constexpr int kTickMs = 40;
    static void WaitFor(const std::function<void()>& work, const std::function<void()>& tick = {});

private:
    int m_fd;
};
