// The hint manager's clock for tests and benchmarks: time moves only when
// the test moves it, so that no test waits for a hint in real time.
#pragma once

#include "classlib/HintClock.h"

#include <functional>

class TManualClock : public THintClock {
public:
    void Start(int Milliseconds, std::function<void()> Elapsed) override;
    void Stop() override;
    long long Now() const override { return now_; }

    // Moves time on, firing the request when its moment is reached as the
    // message loop fires the precise clock's: what the request lets out is
    // reported once control is back in the loop.
    void Advance(int Milliseconds);
    bool Running() const { return running_; }
    // Milliseconds until the pending request fires.
    long long Remaining() const { return running_ ? deadline_ - now_ : -1; }

private:
    long long now_ = 0;
    long long deadline_ = 0;
    bool running_ = false;
    std::function<void()> elapsed_;
};
