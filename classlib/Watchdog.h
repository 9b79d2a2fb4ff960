// A deadline kept on a thread of its own: unless it is disarmed in time, it
// runs what it was given, on that thread. For waits that the thread doing
// them cannot be woken from, such as Qt opening a display or letting one go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TWatchdog {
public:
    TWatchdog(std::chrono::milliseconds Limit, std::function<void()> OnExpiry);
    // Disarms it.
    ~TWatchdog();
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

    // From here on it runs nothing; returns once its thread has ended, the
    // expiry having run to its end if it had begun.
    void Disarm();

private:
    void Watch(std::chrono::milliseconds Limit);

    std::function<void()> onExpiry_;
    std::mutex lock_;
    std::condition_variable disarmedChanged_;
    bool disarmed_ = false;
    // Last, so that it starts once everything it reads is there.
    std::thread thread_;
};
