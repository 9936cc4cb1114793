#pragma once

#include "framework/waitcursor.h"

// Shows the wait cursor for the life of the scope, on every way out.
class WaitScope final {
public:
    WaitScope() { AfxBeginWaitCursor(); }
    ~WaitScope() { AfxEndWaitCursor(); }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};
