// Window timers on Qt's own timers: a tick that waits in a loop of its own (a modal box)
// does not hold its timer back, and killing or restarting a timer ends its old ticks.

#include "framework/timerclock.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

constexpr UINT_PTR kTimer = 1;
constexpr UINT_PTR kPacer = 2;

}  // namespace

TEST(WindowTimers, ATickWaitingInALoopOfItsOwnGetsTheNextTicksMeanwhile)
{
    QWidget window;
    int ticks = 0;
    int deepest = 0;
    int depth = 0;
    bool laterTicksCame = false;
    ASSERT_EQ(SetTimer(&window, kTimer, 5, [&](UINT_PTR id) {
                  EXPECT_EQ(id, kTimer);
                  ++ticks;
                  ++depth;
                  deepest = qMax(deepest, depth);
                  // The first tick stays, as a message box it opened would, until two
                  // more have come (each of those returns at once).
                  if (ticks == 1)
                      laterTicksCame = WaitUntil([&ticks] { return ticks >= 3; });
                  --depth;
              }),
              kTimer);
    EXPECT_TRUE(WaitUntil([&ticks] { return ticks >= 3; }));
    EXPECT_TRUE(KillTimer(&window, kTimer));
    EXPECT_TRUE(WaitUntil([&depth] { return depth == 0; }));
    EXPECT_TRUE(laterTicksCame);
    EXPECT_EQ(deepest, 2);  // one tick at a time under the first
}

TEST(WindowTimers, AKilledOrRestartedTimerRunsNoOldTickAfterwards)
{
    QWidget window;
    int paced = 0;
    int killed = 0;
    int oldCallback = 0;
    int newCallback = 0;
    SetTimer(&window, kPacer, 2, [&paced](UINT_PTR) { ++paced; });
    // Killed by its own second tick.
    SetTimer(&window, kTimer, 1, [&](UINT_PTR) {
        if (++killed == 2)
            EXPECT_TRUE(KillTimer(&window, kTimer));
    });
    ASSERT_TRUE(WaitUntil([&killed] { return killed >= 2; }));
    const int pacedAtKill = paced;
    ASSERT_TRUE(WaitUntil([&] { return paced >= pacedAtKill + 10; }));
    EXPECT_EQ(killed, 2);
    EXPECT_FALSE(KillTimer(&window, kTimer));

    // The same id started again with another callback: only that one runs from then on.
    SetTimer(&window, kTimer, 1, [&oldCallback](UINT_PTR) { ++oldCallback; });
    ASSERT_TRUE(WaitUntil([&oldCallback] { return oldCallback >= 1; }));
    SetTimer(&window, kTimer, 1, [&newCallback](UINT_PTR) { ++newCallback; });
    const int oldAtRestart = oldCallback;
    ASSERT_TRUE(WaitUntil([&newCallback] { return newCallback >= 10; }));
    EXPECT_EQ(oldCallback, oldAtRestart);
    EXPECT_TRUE(KillTimer(&window, kTimer));
    EXPECT_TRUE(KillTimer(&window, kPacer));
}

TEST(WindowTimers, AWindowThatGoesTakesItsTimersWithIt)
{
    int ticks = 0;
    int paced = 0;
    QWidget pacer;
    SetTimer(&pacer, kPacer, 2, [&paced](UINT_PTR) { ++paced; });
    {
        QWidget window;
        SetTimer(&window, kTimer, 1, [&ticks](UINT_PTR) { ++ticks; });
        ASSERT_TRUE(WaitUntil([&ticks] { return ticks >= 1; }));
    }
    const int ticksAtClose = ticks;
    const int pacedAtClose = paced;
    ASSERT_TRUE(WaitUntil([&] { return paced >= pacedAtClose + 10; }));
    EXPECT_EQ(ticks, ticksAtClose);
}
