#include "classlib/Surroundings.h"

#include "classlib/FileDescriptor.h"
#include "classlib/SysUtils.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// A local socket: a path, or a name in Linux's abstract namespace.
struct TLocalSocket {
    std::string Name;
    bool Abstract = false;
};

// A value of a D-Bus address, whose bytes other than the plain ones are
// written %XX.
std::string Unescaped(std::string_view Value)
{
    std::string bytes;
    for (std::size_t at = 0; at < Value.size(); ++at) {
        unsigned byte = 0;
        const char* digits = Value.data() + at + 1;
        if (Value[at] == '%' && at + 2 < Value.size() && std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
            bytes += char(byte);
            at += 2;
        } else {
            bytes += Value[at];
        }
    }
    return bytes;
}

// The value of Key in one entry of a D-Bus address, such as
// "unix:path=/run/bus,guid=...", or nothing.
std::optional<std::string> ValueOf(std::string_view Entry, std::string_view Key)
{
    std::string_view pairs = Entry.substr(Entry.find(':') + 1);
    while (!pairs.empty()) {
        const std::string_view pair = pairs.substr(0, pairs.find(','));
        if (pair.starts_with(Key) && pair.size() > Key.size() && pair[Key.size()] == '=')
            return Unescaped(pair.substr(Key.size() + 1));
        pairs.remove_prefix(std::min(pair.size() + 1, pairs.size()));
    }
    return std::nullopt;
}

// The socket an entry of a session bus address names, as a client finds it;
// nothing for an entry of another transport (TCP, a launcher), which is
// left to the client.
std::optional<TLocalSocket> SocketOf(std::string_view Entry)
{
    if (!Entry.starts_with("unix:"))
        return std::nullopt;
    if (const auto path = ValueOf(Entry, "path"))
        return TLocalSocket{*path, false};
    if (const auto name = ValueOf(Entry, "abstract"))
        return TLocalSocket{*name, true};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (ValueOf(Entry, "runtime") == "yes" && runtime && *runtime)
        return TLocalSocket{std::string(runtime) + "/bus", false};
    return std::nullopt;
}

// What a local socket does with the first thing a client says: answers,
// hangs up, says nothing by the deadline (as one that takes no connection
// does, a listening socket whose queue is full), or is not there, Error
// then telling why.
enum class TSocketAnswer { Answered, HungUp, Silent, Unreachable };

// Waits until the socket has something to read, or the deadline passes.
bool AnswersBy(int Socket, TClock::time_point Deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - TClock::now());
    pollfd ready{Socket, POLLIN, 0};
    return poll(&ready, 1, int(std::max<std::int64_t>(0, left.count()))) > 0;
}

TSocketAnswer Ask(const TLocalSocket& Socket, std::string_view Question, TClock::time_point Deadline, int& Error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = Socket.Abstract ? 1 : 0;
    if (Socket.Name.size() + offset >= sizeof address.sun_path) {
        Error = ENAMETOOLONG;
        return TSocketAnswer::Unreachable;
    }
    std::memcpy(address.sun_path + offset, Socket.Name.data(), Socket.Name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + Socket.Name.size() + (Socket.Abstract ? 0 : 1));
    const TFileDescriptor asked(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!asked.Valid()) {
        Error = errno;
        return TSocketAnswer::Unreachable;
    }
    if (connect(asked.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        Error = errno;
        return Error == EAGAIN ? TSocketAnswer::Silent : TSocketAnswer::Unreachable;
    }
    if (send(asked.Get(), Question.data(), Question.size(), MSG_NOSIGNAL) != ssize_t(Question.size()))
        return TSocketAnswer::HungUp;
    if (!AnswersBy(asked.Get(), Deadline))
        return TSocketAnswer::Silent;
    char first = 0;
    return recv(asked.Get(), &first, 1, MSG_PEEK | MSG_DONTWAIT) > 0 ? TSocketAnswer::Answered : TSocketAnswer::HungUp;
}

// How many tasks (processes and threads) the whole system runs, as
// /proc/loadavg tells after its slash; nothing without /proc.
std::optional<rlim_t> TasksOfTheSystem()
{
    const TFileDescriptor loadavg(open("/proc/loadavg", O_RDONLY | O_CLOEXEC));
    char text[128] = {};
    if (!loadavg.Valid() || read(loadavg.Get(), text, sizeof text - 1) <= 0)
        return std::nullopt;
    const char* slash = std::strchr(text, '/');
    rlim_t tasks = 0;
    if (!slash || std::from_chars(slash + 1, text + std::strlen(text), tasks).ec != std::errc())
        return std::nullopt;
    return tasks;
}

// Whether Count more threads surely fit under the limit of the user's
// processes, which counts threads: a limit that leaves room for them beside
// every task of the system leaves room beside the user's own, which are
// among them. Asking costs a read; starting threads to see costs a process
// that is starting milliseconds.
bool SurelyRoomForThreads(int Count)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NPROC, &limit) != 0)
        return false;
    if (limit.rlim_cur == RLIM_INFINITY)
        return true;
    const std::optional<rlim_t> tasks = TasksOfTheSystem();
    return tasks && *tasks + rlim_t(Count) <= limit.rlim_cur;
}

} // namespace

bool OpenClosedStandardStreams()
{
    bool outputClosed = false;
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is the stream's own, those below it being
        // open; with no /dev/null to open, the streams stay as they came.
        [[maybe_unused]] const int opened = open("/dev/null", O_RDWR);
        outputClosed = outputClosed || stream == STDOUT_FILENO;
    }
    return outputClosed;
}

void RequireFreeDescriptors(int Count)
{
    std::vector<TFileDescriptor> opened;
    int failure = 0;
    while (int(opened.size()) < Count) {
        TFileDescriptor descriptor(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
        if (!descriptor.Valid()) {
            failure = errno;
            break;
        }
        opened.push_back(std::move(descriptor));
    }
    if (failure == EMFILE || failure == ENFILE)
        throw Exception("Needs " + std::to_string(Count) + " free file descriptors as it starts, and the limit of open files (ulimit -n) leaves "
            + std::to_string(opened.size()));
}

void RequireThreads(int Count)
{
    if (SurelyRoomForThreads(Count))
        return;
    std::mutex lock;
    std::condition_variable released;
    bool release = false;
    std::vector<std::thread> threads;
    bool refused = false;
    // All the threads wait until the last one has started: they run at once,
    // as the program's threads will.
    try {
        while (int(threads.size()) < Count)
            threads.emplace_back([&] {
                std::unique_lock waiting(lock);
                released.wait(waiting, [&] { return release; });
            });
    } catch (const std::system_error&) {
        refused = true;
    }
    {
        const std::lock_guard releasing(lock);
        release = true;
    }
    released.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    if (refused)
        throw Exception("Needs " + std::to_string(Count) + " threads beside its own as it starts, and the limit of processes (ulimit -u) leaves "
            + std::to_string(threads.size()));
}

std::string GiveUpASilentSessionBus()
{
    // Without an address, clients look for the bus in the user's runtime folder.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string_view entries = address ? address : "unix:runtime=yes";
    const auto deadline = TClock::now() + SessionBusAnswerLimit;
    // Every client's first words: the bus answers them with the ways of
    // authenticating it knows.
    constexpr std::string_view AuthenticationAsked{"\0AUTH\r\n", 7};
    TSocketAnswer answer = TSocketAnswer::Unreachable;
    int error = 0;
    // A client tries the entries in turn and takes the first bus it reaches.
    while (!entries.empty() && answer == TSocketAnswer::Unreachable) {
        const std::string_view entry = entries.substr(0, entries.find(';'));
        entries.remove_prefix(std::min(entry.size() + 1, entries.size()));
        const std::optional<TLocalSocket> bus = SocketOf(entry);
        if (!bus)
            return {};
        answer = Ask(*bus, AuthenticationAsked, deadline, error);
    }
    // A bus that hangs up fails its clients at once, as no bus does.
    if (answer != TSocketAnswer::Silent)
        return {};
    // An address of a kind no client knows fails at once, and the clients go
    // on without the bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return "The session bus did not answer within " + std::to_string(SessionBusAnswerLimit.count())
        + " seconds: Tessivo runs without it, and without accessibility";
}

void ForgoTheSessionManager()
{
    unsetenv("SESSION_MANAGER");
}

std::string WhyNoWaylandCompositor()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display)
        return "WAYLAND_DISPLAY is not set";
    const std::string named = std::string("the compositor \"") + display + "\" ";
    // A name that is no path is a socket in the user's runtime folder.
    std::string path = display;
    if (!path.starts_with('/')) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return named + "cannot be reached: XDG_RUNTIME_DIR is not set";
        path = std::string(runtime) + "/" + path;
    }
    // The display (object 1) asked for a sync (request 0, 12 bytes long)
    // whose answer goes to a new callback (object 2): the compositor answers
    // once it has dealt with what came before. Wayland's words are in the
    // machine's own byte order.
    const std::uint32_t syncAsked[] = {1, 12u << 16, 2};
    const std::string_view question(reinterpret_cast<const char*>(syncAsked), sizeof syncAsked);
    int error = 0;
    switch (Ask({path, false}, question, TClock::now() + CompositorAnswerLimit, error)) {
    case TSocketAnswer::Answered:
        return {};
    case TSocketAnswer::HungUp:
        return named + "closed the connection";
    case TSocketAnswer::Silent:
        return named + "did not answer within " + std::to_string(CompositorAnswerLimit.count()) + " seconds";
    case TSocketAnswer::Unreachable:
        break;
    }
    return named + "cannot be reached: " + std::strerror(error);
}
