// The clocks the hint manager runs on: the manual one the tests advance, and
// the kernel timer the program uses.
#include "support/ManualClock.h"

#include "classlib/Application.h"
#include "classlib/HintClock.h"
#include "classlib/SysUtils.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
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

TEST(ManualClock, AFailureWhenItFiresGoesToTheApplicationOnceBackInTheLoopAsThePreciseClocksDoes)
{
    std::vector<std::string> reports;
    Application->OnException = [&](TObject*, const std::exception& E) { reports.push_back(E.what()); };
    TManualClock clock;
    clock.Start(1, [] { throw Exception("The hint failed"); });
    EXPECT_NO_THROW(clock.Advance(1));
    EXPECT_TRUE(reports.empty()) << "nothing is reported while it fires";
    QCoreApplication::processEvents();
    Application->OnException = nullptr;
    EXPECT_EQ(reports, std::vector<std::string>{"The hint failed"});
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
    TPreciseClock clock;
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

// Lowers the process's limit of open files to the descriptors it holds, so
// that the next one it asks for is refused, for as long as it lives.
class NoFileDescriptorLeft {
public:
    NoFileDescriptorLeft()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = dup(STDIN_FILENO);
        close(lowestFree);
        rlimit lowered = saved_;
        lowered.rlim_cur = rlim_t(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoFileDescriptorLeft() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFileDescriptorLeft(const NoFileDescriptorLeft&) = delete;
    NoFileDescriptorLeft& operator=(const NoFileDescriptorLeft&) = delete;

private:
    rlimit saved_{};
};

TEST(PreciseClock, WithNoFileDescriptorLeftItIsMadeButCannotStartUntilOneIsFree)
{
    // UndefinedBehaviorSanitizer checks an object's dynamic type through a
    // pipe the first time it meets the type, and takes a refused pipe for a
    // bad object: the types this test meets are met once beforehand.
    try {
        TPreciseClock().Start(1, [] {});
        throw Exception("met");
    } catch (const Exception& E) {
        static_cast<void>(E.what());
    }
    std::unique_ptr<TPreciseClock> clock;
    {
        const NoFileDescriptorLeft exhausted;
        clock = std::make_unique<TPreciseClock>();
        try {
            clock->Start(1, [] {});
            ADD_FAILURE() << "started without a timer";
        } catch (const Exception& E) {
            EXPECT_TRUE(std::string(E.what()).starts_with("Cannot create the hint timer: ")) << E.what();
        }
        clock->Stop();
    }
    bool fired = false;
    clock->Start(1, [&] { fired = true; });
    RunLoopUntil(fired, 5000);
    EXPECT_TRUE(fired) << "a descriptor is free again: the timer is made and fires";
}

TEST(PreciseClock, AFailureWhenItFiresGoesToTheApplicationOnceBackInTheLoopNotIntoQt)
{
    std::vector<std::string> reports;
    Application->OnException = [&](TObject*, const std::exception& E) { reports.push_back(E.what()); };
    TPreciseClock clock;
    bool fired = false;
    clock.Start(1, [&] {
        fired = true;
        throw Exception("The hint failed");
    });
    EXPECT_NO_THROW(RunLoopUntil(fired, 5000)) << "an exception went back into Qt";
    QCoreApplication::processEvents();
    Application->OnException = nullptr;
    EXPECT_EQ(reports, std::vector<std::string>{"The hint failed"});
}

} // namespace
