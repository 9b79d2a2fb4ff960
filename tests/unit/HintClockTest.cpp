// The clocks the hint manager runs on: the manual one the tests advance, and
// the kernel timer the program uses.
#include "support/ManualClock.h"

#include "classlib/HintClock.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ManualClock, FiresOnceWhenItsMomentIsReached)
{
    TManualClock clock;
    int fired = 0;
    clock.Start(500, [&] { ++fired; });
    clock.Advance(499);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(clock.Remaining(), 1);
    clock.Advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(clock.Running());
    clock.Advance(10000);
    EXPECT_EQ(fired, 1);
}

TEST(ManualClock, ARequestMadeWhileFiringIsKeptWithinTheSameAdvance)
{
    TManualClock clock;
    std::vector<int> order;
    clock.Start(100, [&] {
        order.push_back(1);
        clock.Start(50, [&] { order.push_back(2); });
    });
    clock.Advance(200);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    clock.Start(10, [&] { order.push_back(3); });
    clock.Stop();
    clock.Advance(100);
    EXPECT_EQ(order.size(), 2u) << "a stopped request never fires";
}

// Runs the message loop until Done or a generous limit, whichever comes first.
void RunLoopUntil(const bool& Done, int LimitMs)
{
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(LimitMs);
    while (!Done && limit.isActive())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(PreciseClock, FiresThroughTheMessageLoopAndNotWhenStopped)
{
    TPreciseClock clock(std::chrono::steady_clock::now());
    bool fired = false;
    clock.Start(1, [&] { fired = true; });
    RunLoopUntil(fired, 5000);
    EXPECT_TRUE(fired);

    bool stoppedFired = false;
    clock.Start(20, [&] { stoppedFired = true; });
    clock.Stop();
    bool never = false;
    RunLoopUntil(never, 100);
    EXPECT_FALSE(stoppedFired);

    bool zeroFired = false;
    clock.Start(0, [&] { zeroFired = true; });
    RunLoopUntil(zeroFired, 5000);
    EXPECT_TRUE(zeroFired) << "no wait at all still fires";
}

} // namespace
