// The hint manager's timer. Time is an input to the hint manager: the running
// program uses a precise timer, tests a clock that they advance themselves.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class THintClock {
public:
    virtual ~THintClock() = default;
    // Calls Elapsed once, Milliseconds from now, replacing any earlier
    // request; fails when the system gives no timer for it.
    virtual void Start(int Milliseconds, std::function<void()> Elapsed) = 0;
    virtual void Stop() = 0;
};

// A timer of the kernel's (timerfd) that the message loop watches. Qt's
// default coarse timers may slip by five per cent, 25 ms of the hint pause,
// and even its precise ones wake about a millisecond late; this one wakes
// within microseconds. The kernel timer is made when the clock is first
// started, and again at the next start after one could not be made: a
// process that runs short of file descriptors loses its hints only while
// it is short of them.
class TPreciseClock : public THintClock {
public:
    TPreciseClock();
    ~TPreciseClock() override;
    TPreciseClock(const TPreciseClock&) = delete;
    TPreciseClock& operator=(const TPreciseClock&) = delete;
    void Start(int Milliseconds, std::function<void()> Elapsed) override;
    void Stop() override;

private:
    void MakeTimer();
    void Expired();

    int timer_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> elapsed_;
};
