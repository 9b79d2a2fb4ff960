// A watchdog runs its expiry on its own thread once its limit has passed,
// unless it was disarmed before; disarmed, it never runs it.
#include "classlib/Watchdog.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(Watchdog, PastItsLimitItRunsItsExpiryOnAThreadOfItsOwn)
{
    std::atomic<bool> ran = false;
    std::thread::id ranOn;
    TWatchdog watchdog(0ms, [&] {
        ranOn = std::this_thread::get_id();
        ran = true;
    });
    EXPECT_TRUE(WaitUntil(10s, [&] { return ran.load(); }));
    watchdog.Disarm();
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(Watchdog, DisarmedInTimeItNeverRunsItsExpiry)
{
    bool ran = false;
    {
        TWatchdog watchdog(1h, [&] { ran = true; });
        watchdog.Disarm();
        watchdog.Disarm();
    }
    {
        // Going disarms it too, at once, however far its limit is.
        const TWatchdog watchdog(1h, [&] { ran = true; });
    }
    EXPECT_FALSE(ran);
}

} // namespace
