#include "support/ManualClock.h"

#include "classlib/ApplicationServices.h"

void TManualClock::Start(int Milliseconds, std::function<void()> Elapsed)
{
    deadline_ = now_ + Milliseconds;
    elapsed_ = std::move(Elapsed);
    running_ = true;
}

void TManualClock::Stop()
{
    running_ = false;
}

void TManualClock::Advance(int Milliseconds)
{
    const long long target = now_ + Milliseconds;
    while (running_ && deadline_ <= target) {
        now_ = deadline_;
        running_ = false;
        // The callback may start the clock again, for a moment still within reach.
        auto elapsed = elapsed_;
        CallFromEventLoop(elapsed);
    }
    now_ = target;
}
