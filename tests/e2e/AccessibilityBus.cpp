#include "AccessibilityBus.h"

#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

// Reads one line from Fd, waiting at most until Deadline; empty when none came.
std::string ReadLine(int Fd, Clock::time_point Deadline)
{
    std::string line;
    char c = 0;
    while (Clock::now() < Deadline) {
        pollfd ready{Fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now());
        if (poll(&ready, 1, int(std::max<long long>(left.count(), 0))) <= 0)
            break;
        if (read(Fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line += c;
    }
    return {};
}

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

bool HasState(const std::string& States, const std::string& State)
{
    std::istringstream in(States);
    for (std::string each; std::getline(in, each, ',');)
        if (each == State)
            return true;
    return false;
}

AccessibleNode NodeOfLine(const std::string& Line)
{
    std::vector<std::string> fields = Fields(Line);
    fields.resize(5);
    return {fields[0], fields[1], fields[2], HasState(fields[3], "showing"), HasState(fields[3], "focused"), fields[4]};
}

AccessibleEvent EventOfLine(const std::string& Line)
{
    std::vector<std::string> fields = Fields(Line);
    fields.resize(4);
    return {fields[0], std::atoi(fields[1].c_str()), fields[2], fields[3]};
}

} // namespace

AccessibilityBus::AccessibilityBus()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    char folder[] = "/tmp/tessivo-a11y-XXXXXX";
    folder_ = mkdtemp(folder);
    int addressPipe[2];
    if (pipe(addressPipe) != 0)
        throw std::runtime_error("pipe failed");
    daemonPid_ = fork();
    if (daemonPid_ == 0) {
        setpgid(0, 0);
        close(addressPipe[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        EnterBusEnvironment(folder_, "");
        const std::string printAddress = "--print-address=" + std::to_string(addressPipe[1]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", printAddress.c_str(), nullptr);
        _exit(127);
    }
    setpgid(daemonPid_, daemonPid_);
    close(addressPipe[1]);
    address_ = ReadLine(addressPipe[0], Clock::now() + 10s);
    close(addressPipe[0]);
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
    int output[2];
    if (pipe(output) != 0)
        throw std::runtime_error("pipe failed");
    const int pid = fork();
    if (pid == 0) {
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        EnterBusEnvironment(folder_, address_);
        execl(ATSPI_PROBE, ATSPI_PROBE, "tree", nullptr);
        _exit(127);
    }
    close(output[1]);
    std::vector<AccessibleNode> nodes;
    for (std::string line = ReadLine(output[0], Clock::now() + 30s); !line.empty();
         line = ReadLine(output[0], Clock::now() + 30s))
        nodes.push_back(NodeOfLine(line));
    close(output[0]);
    WaitForExit(pid, 5s);
    return nodes;
}

std::vector<AccessibleNode> AccessibilityBus::WaitForTree(std::chrono::milliseconds Within,
    const std::function<bool(const std::vector<AccessibleNode>&)>& Done) const
{
    const auto deadline = Clock::now() + Within;
    std::vector<AccessibleNode> tree = Tree();
    while (!Done(tree) && Clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        tree = Tree();
    }
    return tree;
}

void AccessibilityBus::Listen()
{
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0)
        throw std::runtime_error("pipe failed");
    listenerPid_ = fork();
    if (listenerPid_ == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(input[1]);
        close(output[0]);
        EnterBusEnvironment(folder_, address_);
        execl(ATSPI_PROBE, ATSPI_PROBE, "listen", nullptr);
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    listenerInput_ = input[1];
    listenerOutput_ = output[0];
    if (ReadLine(listenerOutput_, Clock::now() + 30s) != "ready")
        throw std::runtime_error("the AT-SPI listener did not start: is python3-pyatspi installed?");
    fcntl(listenerOutput_, F_SETFL, fcntl(listenerOutput_, F_GETFL) | O_NONBLOCK);
}

bool AccessibilityBus::WaitForEvent(std::chrono::milliseconds Within,
    const std::function<bool(const AccessibleEvent&)>& Matches)
{
    const auto deadline = Clock::now() + Within;
    for (;;) {
        ReadEvents();
        const auto match = std::find_if(events_.begin(), events_.end(), Matches);
        if (match != events_.end()) {
            events_.erase(events_.begin(), match + 1);
            return true;
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

void AccessibilityBus::ReadEvents()
{
    char buffer[4096];
    for (ssize_t count; (count = read(listenerOutput_, buffer, sizeof buffer)) > 0;)
        unread_.append(buffer, std::size_t(count));
    for (std::size_t end; (end = unread_.find('\n')) != std::string::npos; unread_.erase(0, end + 1))
        events_.push_back(EventOfLine(unread_.substr(0, end)));
}

void AccessibilityBus::StopListener()
{
    if (listenerPid_ <= 0)
        return;
    // The listener ends when its input closes.
    close(listenerInput_);
    WaitForExit(listenerPid_, 3s);
    close(listenerOutput_);
    listenerPid_ = -1;
}
