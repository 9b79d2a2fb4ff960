// The hint manager's timer. Time is an input to the hint manager: the running
// program uses a precise timer, tests a clock that they advance themselves.
#pragma once

#include "classlib/FileDescriptor.h"

#include <chrono>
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
    // Milliseconds since the clock's start, which the trace of hints tells.
    virtual long long Now() const = 0;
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
    // Start is the moment Now counts from: the program's start, or the clock's own.
    explicit TPreciseClock(std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now());
    ~TPreciseClock() override;
    TPreciseClock(const TPreciseClock&) = delete;
    TPreciseClock& operator=(const TPreciseClock&) = delete;
    void Start(int Milliseconds, std::function<void()> Elapsed) override;
    void Stop() override;
    long long Now() const override;

private:
    void MakeTimer();
    void Expired();

    std::chrono::steady_clock::time_point start_;
    // Declared before its notifier, so that it closes after the notifier
    // has gone and no longer watches it.
    TFileDescriptor timer_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> elapsed_;
};
