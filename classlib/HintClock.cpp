#include "classlib/HintClock.h"

#include "classlib/ApplicationServices.h"
#include "classlib/SysUtils.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>

TPreciseClock::TPreciseClock() = default;

TPreciseClock::~TPreciseClock()
{
    notifier_.reset();
    if (timer_ >= 0)
        close(timer_);
}

void TPreciseClock::MakeTimer()
{
    if (timer_ >= 0)
        return;
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer < 0)
        throw Exception(std::string("Cannot create the hint timer: ") + std::strerror(errno));
    timer_ = timer;
    notifier_ = std::make_unique<QSocketNotifier>(timer_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { CallFromEventLoop([this] { Expired(); }); });
}

void TPreciseClock::Start(int Milliseconds, std::function<void()> Elapsed)
{
    MakeTimer();
    elapsed_ = std::move(Elapsed);
    // A zero time would disarm the timer: the shortest wait is a nanosecond.
    const long long nanoseconds = std::max(1LL, static_cast<long long>(Milliseconds) * 1000000LL);
    itimerspec due{};
    due.it_value.tv_sec = time_t(nanoseconds / 1000000000LL);
    due.it_value.tv_nsec = long(nanoseconds % 1000000000LL);
    timerfd_settime(timer_, 0, &due, nullptr);
}

void TPreciseClock::Stop()
{
    if (timer_ < 0)
        return;
    const itimerspec disarmed{};
    timerfd_settime(timer_, 0, &disarmed, nullptr);
}

void TPreciseClock::Expired()
{
    std::uint64_t expirations = 0;
    // Reading clears the expiry; a timer stopped or started again since it
    // fired has nothing to read, and nothing is due.
    if (read(timer_, &expirations, sizeof expirations) == sizeof expirations && elapsed_)
        elapsed_();
}
