/*
 * Ends and reaps child processes by polling waitpid without blocking until a time limit, with
 * SIGKILL as the fallback once it passes.
 */
#include "support/ChildProcess.h"

#include "support/WaitUntil.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace {

// Reaps every member of the group that has ended; true once none is left.
bool GroupReaped(pid_t Group)
{
    for (;;) {
        const pid_t reaped = waitpid(-Group, nullptr, WNOHANG);
        // Zero means that members are left but none has ended yet; after a reaped one the loop
        // asks again, so one call collects several.
        if (reaped == 0)
            return false;
        if (reaped < 0 && errno == ECHILD)
            return true;
    }
}

} // namespace

std::optional<int> WaitForExit(pid_t Pid, std::chrono::milliseconds Within)
{
    int status = 0;
    if (WaitUntil(Within, [&] { return waitpid(Pid, &status, WNOHANG) != 0; }))
        return status;
    KillProcess(Pid);
    return std::nullopt;
}

void KillProcess(pid_t Pid)
{
    kill(Pid, SIGKILL);
    // This wait may block, since a process cannot catch or ignore SIGKILL.
    waitpid(Pid, nullptr, 0);
}

void StopProcess(pid_t Pid, std::chrono::milliseconds Grace)
{
    kill(Pid, SIGTERM);
    WaitForExit(Pid, Grace);
}

void StopProcessGroup(pid_t Group, std::chrono::milliseconds Grace)
{
    kill(-Group, SIGTERM);
    while (!WaitUntil(Grace, [Group] { return GroupReaped(Group); }))
        kill(-Group, SIGKILL);
}
