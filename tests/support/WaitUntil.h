// Waiting for what another process does, for the tests that watch one: the
// real Tessivo, an X server, a session bus, a child of the test's own. A
// condition is asked again and again until it holds or the time is up. The
// hint manager is never waited for this way: the tests advance its clock.
#pragma once

#include <chrono>
#include <concepts>
#include <thread>

// Asks Holds at once, then again after each call of Between, until its
// answer holds (true, or an optional with a value) or Limit has passed, and
// returns its last answer.
template <class Condition, std::invocable Pause>
auto WaitUntil(std::chrono::milliseconds Limit, Condition&& Holds, Pause&& Between)
{
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    for (;;) {
        auto answer = Holds();
        if (answer || std::chrono::steady_clock::now() >= deadline)
            return answer;
        Between();
    }
}

// The same, sleeping Interval between two askings.
template <class Condition>
auto WaitUntil(std::chrono::milliseconds Limit, Condition&& Holds,
    std::chrono::milliseconds Interval = std::chrono::milliseconds(10))
{
    return WaitUntil(Limit, Holds, [Interval] { std::this_thread::sleep_for(Interval); });
}
