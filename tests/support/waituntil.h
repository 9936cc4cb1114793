#pragma once

#include <functional>

class QObject;

// Runs a real event loop (one that waits, so timers fire and the work done before the loop
// blocks runs) until `condition` holds or `timeoutMs` have passed. Returns whether the
// condition held; use it with EXPECT_TRUE/ASSERT_TRUE.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Calls `action` once, from the event loop of `owner`'s thread, as soon as `condition`
// holds there (looked at every 10 ms; the poll ends with `owner`).
void WhenInLoop(QObject* owner, std::function<bool()> condition, std::function<void()> action);
