// Waiting for and ending the processes that the tests start: each ends
// within a bound, and none is left behind unreaped. What they write, the
// tests read through a TestPipe.
#pragma once

#include <chrono>
#include <optional>
#include <sys/types.h>

// Waits up to Within for the process to end and reaps it; returns its wait
// status. When it is still running then, kills it, reaps it and returns
// nothing.
std::optional<int> WaitForExit(pid_t Pid, std::chrono::milliseconds Within);
// Kills the process (SIGKILL) and reaps it.
void KillProcess(pid_t Pid);
// Asks the process to end (SIGTERM), and kills it when it has not ended
// within Grace.
void StopProcess(pid_t Pid, std::chrono::milliseconds Grace);
// The same for a whole process group, reaping every member, and killing
// the group again after every further Grace while any is left; those whose
// parent ends first come to this process to be reaped when it is their
// subreaper.
void StopProcessGroup(pid_t Group, std::chrono::milliseconds Grace);
