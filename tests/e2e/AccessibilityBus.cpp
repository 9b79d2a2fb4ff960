/*
 * Runs a private dbus-daemon in a temporary folder and reads AT-SPI on it through a separate probe
 * program. The constructor forks the daemon and learns its address from a pipe; the probes then
 * get that address and folder through their environment. Each tree read starts a fresh probe,
 * while one long-lived listener feeds a queue of events that the waits consume. Both send
 * tab-separated lines, which become structs here, and an empty line ends a read. Destruction stops
 * the listener, then the daemon, then removes the folder.
 */
#include "AccessibilityBus.h"

#include "support/ChildProcess.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Puts a child process on the test's bus alone: the accessibility bus's
// socket goes to the test's folder, and no X server or other bus is named.
void EnterBusEnvironment(const std::string& Folder, const std::string& Address)
{
    setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1);
    if (!Address.empty())
        setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("AT_SPI_BUS_ADDRESS");
}

// Empty fields are kept so that positions hold: "a\t\tb" gives three fields and "a\t" gives two,
// while an empty line gives none.
std::vector<std::string> Fields(const std::string& Line)
{
    std::vector<std::string> fields;
    std::istringstream in(Line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    // A last field that is empty leaves no trace in getline.
    if (!Line.empty() && Line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// Compares whole entries of the comma-separated list, so a state whose name merely contains the
// wanted one does not count.
bool HasState(const std::string& States, const std::string& State)
{
    std::istringstream in(States);
    for (std::string each; std::getline(in, each, ',');)
        if (each == State)
            return true;
    return false;
}

// The order is role, name, description, states, window, text. Resizing to six turns missing
// trailing fields into empty strings, which keeps the indexing in range for a short line.
AccessibleNode NodeOfLine(const std::string& Line)
{
    std::vector<std::string> fields = Fields(Line);
    fields.resize(6);
    return {fields[0], fields[1], fields[2], HasState(fields[3], "showing"), HasState(fields[3], "focused"), fields[4],
        fields[5]};
}

AccessibleEvent EventOfLine(const std::string& Line)
{
    std::vector<std::string> fields = Fields(Line);
    fields.resize(4);
    return {fields[0], std::atoi(fields[1].c_str()), fields[2], fields[3]};
}

} // namespace

std::vector<std::string> PushButtonsIn(const std::vector<AccessibleNode>& Tree, const std::string& Window)
{
    std::vector<std::string> names;
    for (const AccessibleNode& node : Tree)
        if (node.Window == Window && node.Role == "push button")
            names.push_back(node.Name);
    return names;
}

AccessibilityBus::AccessibilityBus()
{
    // Descendants of the daemon whose parent dies are handed to this process, which lets
    // StopProcessGroup reap them as its own children.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    char folder[] = "/tmp/tessivo-a11y-XXXXXX";
    folder_ = mkdtemp(folder);
    TestPipe address;
    daemonPid_ = fork();
    if (daemonPid_ == 0) {
        setpgid(0, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        EnterBusEnvironment(folder_, "");
        const std::string printAddress = "--print-address=" + std::to_string(address.WritingEndForProgram());
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", printAddress.c_str(), nullptr);
        _exit(127);
    }
    // Parent and child both set the group because either may run first after the fork, and
    // StopProcessGroup needs the group to exist.
    setpgid(daemonPid_, daemonPid_);
    address.CloseWritingEnd();
    address_ = address.ReadLine(10s);
    if (address_.empty())
        throw std::runtime_error("dbus-daemon did not start: is it installed?");
}

AccessibilityBus::~AccessibilityBus()
{
    StopListener();
    if (daemonPid_ > 0)
        StopProcessGroup(daemonPid_, 3s);
    std::filesystem::remove_all(folder_);
}

std::vector<std::string> AccessibilityBus::Environment() const
{
    return {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_RUNTIME_DIR=" + folder_, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"};
}

std::vector<AccessibleNode> AccessibilityBus::Tree() const
{
    TestPipe output;
    const int pid = fork();
    if (pid == 0) {
        dup2(output.WritingEnd(), STDOUT_FILENO);
        EnterBusEnvironment(folder_, address_);
        execl(ATSPI_PROBE, ATSPI_PROBE, "tree", nullptr);
        _exit(127);
    }
    // While the parent held its own copy of the writing end, the pipe would never reach its end
    // after the probe exits.
    output.CloseWritingEnd();
    std::vector<AccessibleNode> nodes;
    for (std::string line = output.ReadLine(30s); !line.empty(); line = output.ReadLine(30s))
        nodes.push_back(NodeOfLine(line));
    WaitForExit(pid, 5s);
    return nodes;
}

std::vector<AccessibleNode> AccessibilityBus::WaitForTree(std::chrono::milliseconds Within,
    const std::function<bool(const std::vector<AccessibleNode>&)>& Done) const
{
    std::vector<AccessibleNode> tree;
    WaitUntil(
        Within,
        [&] {
            tree = Tree();
            return Done(tree);
        },
        50ms);
    return tree;
}

void AccessibilityBus::Listen()
{
    int input[2];
    if (pipe(input) != 0)
        throw std::runtime_error("pipe failed");
    listenerPid_ = fork();
    if (listenerPid_ == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(listenerOutput_.WritingEnd(), STDOUT_FILENO);
        // The child drops its copy of the writing end; otherwise its input would stay open after
        // StopListener closes the parent's.
        close(input[1]);
        EnterBusEnvironment(folder_, address_);
        execl(ATSPI_PROBE, ATSPI_PROBE, "listen", nullptr);
        _exit(127);
    }
    close(input[0]);
    listenerOutput_.CloseWritingEnd();
    listenerInput_ = input[1];
    if (listenerOutput_.ReadLine(30s) != "ready")
        throw std::runtime_error("the AT-SPI listener did not start: is python3-pyatspi installed?");
}

bool AccessibilityBus::WaitForEvent(std::chrono::milliseconds Within,
    const std::function<bool(const AccessibleEvent&)>& Matches)
{
    return WaitUntil(Within, [&] {
        ReadEvents();
        const auto match = std::find_if(events_.begin(), events_.end(), Matches);
        if (match == events_.end())
            return false;
        // Removes the match and everything before it: from A, B, C a match on B leaves C for the
        // next wait. Without a match the queue stays whole.
        events_.erase(events_.begin(), match + 1);
        return true;
    });
}

void AccessibilityBus::ReadEvents()
{
    // The zero timeout takes only what has already arrived, leaving the waiting to WaitForEvent.
    for (std::string line; !(line = listenerOutput_.ReadLine(0ms)).empty();)
        events_.push_back(EventOfLine(line));
}

void AccessibilityBus::StopListener()
{
    if (listenerPid_ <= 0)
        return;
    // The listener ends when its input closes.
    close(listenerInput_);
    WaitForExit(listenerPid_, 3s);
    // Makes a second call return at once.
    listenerPid_ = -1;
}
