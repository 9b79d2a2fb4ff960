// The hint manager's timer. Time is an input to the hint manager: the running
// program uses a precise timer, tests a clock that they advance themselves.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

class THintClock {
public:
    virtual ~THintClock() = default;
    // Calls Elapsed once, Milliseconds from now, replacing any earlier request.
    virtual void Start(int Milliseconds, std::function<void()> Elapsed) = 0;
    virtual void Stop() = 0;
};

// A timer of the kernel's (timerfd) that the message loop watches. Qt's
// default coarse timers may slip by five per cent, 25 ms of the hint pause,
// and even its precise ones wake about a millisecond late; this one wakes
// within microseconds.
class TPreciseClock : public THintClock {
public:
    TPreciseClock();
    ~TPreciseClock() override;
    TPreciseClock(const TPreciseClock&) = delete;
    TPreciseClock& operator=(const TPreciseClock&) = delete;
    void Start(int Milliseconds, std::function<void()> Elapsed) override;
    void Stop() override;

private:
    void Expired();

    int timer_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> elapsed_;
};
