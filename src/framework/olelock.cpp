#include "framework/olelock.h"

#include <atomic>

namespace {
std::atomic<int> g_nOleLocks{0};
}

void AfxOleLockApp()
{
    ++g_nOleLocks;
}

void AfxOleUnlockApp()
{
    // Never below zero: an unbalanced unlock must not hide a later lock.
    int current = g_nOleLocks.load();
    while (current > 0 && !g_nOleLocks.compare_exchange_weak(current, current - 1)) {
    }
}

int AfxOleLockCount()
{
    return g_nOleLocks.load();
}

BOOL AfxOleCanExitApp()
{
    return g_nOleLocks.load() == 0 ? TRUE : FALSE;
}
