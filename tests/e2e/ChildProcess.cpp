/*
 * Waits for child processes and stops them by polling waitpid against a steady-clock deadline,
 * using SIGKILL once it passes.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto PollInterval = 10ms;

} // namespace

std::optional<int> WaitForExit(pid_t Pid, std::chrono::milliseconds Within)
{
    const auto deadline = Clock::now() + Within;
    int status = 0;
    while (waitpid(Pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(Pid, SIGKILL);
            // Blocks until the killed child is reaped, so that no zombie remains.
            waitpid(Pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(PollInterval);
    }
    // This is the raw wait status, to be read with WIFEXITED and its kin, not an exit code.
    return status;
}

void StopProcess(pid_t Pid, std::chrono::milliseconds Grace)
{
    kill(Pid, SIGTERM);
    WaitForExit(Pid, Grace);
}

void StopProcessGroup(pid_t Group, std::chrono::milliseconds Grace)
{
    kill(-Group, SIGTERM);
    const auto deadline = Clock::now() + Grace;
    int status = 0;
    for (;;) {
        const pid_t reaped = waitpid(-Group, &status, WNOHANG);
        // ECHILD means no child is left in the group; until then each pass reaps one or sleeps.
        if (reaped < 0 && errno == ECHILD)
            return;
        if (reaped == 0) {
            if (Clock::now() >= deadline)
                kill(-Group, SIGKILL);
            std::this_thread::sleep_for(PollInterval);
        }
    }
}
