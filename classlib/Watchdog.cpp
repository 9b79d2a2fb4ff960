/*
 * Runs a callback on a second thread unless disarmed_, guarded by lock_, is set before the limit
 * passes.
 */
#include "classlib/Watchdog.h"

#include <utility>

TWatchdog::TWatchdog(std::chrono::milliseconds Limit, std::function<void()> OnExpiry)
    : onExpiry_(std::move(OnExpiry)), thread_([this, Limit] { Watch(Limit); })
{
}

TWatchdog::~TWatchdog()
{
    Disarm();
}

void TWatchdog::Disarm()
{
    {
        const std::lock_guard hold(lock_);
        disarmed_ = true;
    }
    disarmedChanged_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void TWatchdog::Watch(std::chrono::milliseconds Limit)
{
    {
        std::unique_lock hold(lock_);
        if (disarmedChanged_.wait_for(hold, Limit, [this] { return disarmed_; }))
            return;
    }
    // The lock is free again here, so Disarm can set its flag during the callback and wait in
    // join.
    onExpiry_();
}
