// The hint manager's timer. Time is an input to the hint manager: the running
// program uses a precise timer, tests a clock that they advance themselves.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

class THintClock {
public:
    virtual ~THintClock() = default;
    // Calls Elapsed once, Milliseconds from now, replacing any earlier request.
    virtual void Start(int Milliseconds, std::function<void()> Elapsed) = 0;
    virtual void Stop() = 0;
    // Milliseconds since the clock's start, which the trace of hints tells.
    virtual long long Now() const = 0;
};

// A timer of the kernel's (timerfd) that the message loop watches. Qt's
// default coarse timers may slip by five per cent, 25 ms of the hint pause,
// and even its precise ones wake about a millisecond late; this one wakes
// within microseconds.
class TPreciseClock : public THintClock {
public:
    // Start is the moment the clock counts from: the program's start.
    explicit TPreciseClock(std::chrono::steady_clock::time_point Start);
    ~TPreciseClock() override;
    TPreciseClock(const TPreciseClock&) = delete;
    TPreciseClock& operator=(const TPreciseClock&) = delete;
    void Start(int Milliseconds, std::function<void()> Elapsed) override;
    void Stop() override;
    long long Now() const override;

private:
    void Expired();

    std::chrono::steady_clock::time_point start_;
    int timer_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> elapsed_;
};
