/*
 * A one-shot timer that runs on a Linux timerfd and reports through Qt's event loop. Start makes
 * the descriptor and its notifier if there are none and arms the timer. On expiry the descriptor
 * becomes readable, the notifier fires, and Expired reads it and calls the stored function.
 */
#include "classlib/HintClock.h"

#include "classlib/ApplicationServices.h"
#include "classlib/SysUtils.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <sys/timerfd.h>
#include <unistd.h>

TPreciseClock::TPreciseClock(std::chrono::steady_clock::time_point Start) : start_(Start) {}

TPreciseClock::~TPreciseClock() = default;

void TPreciseClock::MakeTimer()
{
    if (timer_.Valid())
        return;
    // Non-blocking, so that the read in Expired returns at once when nothing has expired instead
    // of stalling the event loop.
    TFileDescriptor timer(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!timer.Valid())
        throw Exception(std::string("Cannot create the hint timer: ") + std::strerror(errno));
    timer_ = std::move(timer);
    notifier_ = std::make_unique<QSocketNotifier>(timer_.Get(), QSocketNotifier::Read);
    // The lambda holds a bare this. The clock owns the notifier and cannot be copied, so the
    // connection ends with the clock.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { CallFromEventLoop([this] { Expired(); }); });
}

void TPreciseClock::Start(int Milliseconds, std::function<void()> Elapsed)
{
    MakeTimer();
    elapsed_ = std::move(Elapsed);
    // A zero time would disarm the timer: the shortest wait is a nanosecond.
    const long long nanoseconds = std::max(1LL, static_cast<long long>(Milliseconds) * 1000000LL);
    // The interval stays zero, so the timer fires once. 1500 ms become 1 second and 500000000
    // nanoseconds, since tv_nsec must stay below a whole second.
    itimerspec due{};
    due.it_value.tv_sec = time_t(nanoseconds / 1000000000LL);
    due.it_value.tv_nsec = long(nanoseconds % 1000000000LL);
    timerfd_settime(timer_.Get(), 0, &due, nullptr);
}

void TPreciseClock::Stop()
{
    if (!timer_.Valid())
        return;
    // An all-zero time disarms the timer. The stored function stays but is not called until a new
    // Start.
    const itimerspec disarmed{};
    timerfd_settime(timer_.Get(), 0, &disarmed, nullptr);
}

long long TPreciseClock::Now() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

void TPreciseClock::Expired()
{
    std::uint64_t expirations = 0;
    // Reading clears the expiry; a timer stopped or started again since it
    // fired has nothing to read, and nothing is due.
    if (read(timer_.Get(), &expirations, sizeof expirations) == sizeof expirations && elapsed_)
        elapsed_();
}
