#pragma once

#include <functional>

// Runs a real event loop (one that waits, so timers fire and the work done before the loop
// blocks runs) until `condition` holds or `timeoutMs` have passed. Returns whether the
// condition held; use it with EXPECT_TRUE/ASSERT_TRUE.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
