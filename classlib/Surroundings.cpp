#include "classlib/Surroundings.h"

#include "classlib/FileDescriptor.h"
#include "classlib/SysUtils.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstddef>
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

// A local socket a D-Bus address names: a path, or a name in Linux's
// abstract namespace.
struct TBusSocket {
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
std::optional<TBusSocket> SocketOf(std::string_view Entry)
{
    if (!Entry.starts_with("unix:"))
        return std::nullopt;
    if (const auto path = ValueOf(Entry, "path"))
        return TBusSocket{*path, false};
    if (const auto name = ValueOf(Entry, "abstract"))
        return TBusSocket{*name, true};
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (ValueOf(Entry, "runtime") == "yes" && runtime && *runtime)
        return TBusSocket{std::string(runtime) + "/bus", false};
    return std::nullopt;
}

enum class TBusAnswer { Answered, Silent, Unreachable };

// Waits until the socket has something to read, or the deadline passes.
bool AnswersBy(int Socket, TClock::time_point Deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - TClock::now());
    pollfd ready{Socket, POLLIN, 0};
    return poll(&ready, 1, int(std::max<std::int64_t>(0, left.count()))) > 0;
}

// Connects to the bus and asks which ways of authenticating it knows, the
// first thing every client says: any answer, even a hang-up, is a bus that
// answers. A bus that takes no connection, or takes one and says nothing,
// is silent; one that is not there is unreachable, and the client goes on
// to the next entry.
TBusAnswer AskTheBus(const TBusSocket& Bus, TClock::time_point Deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = Bus.Abstract ? 1 : 0;
    if (Bus.Name.size() + offset >= sizeof address.sun_path)
        return TBusAnswer::Unreachable;
    std::memcpy(address.sun_path + offset, Bus.Name.data(), Bus.Name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + Bus.Name.size() + (Bus.Abstract ? 0 : 1));
    const TFileDescriptor bus(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!bus.Valid())
        return TBusAnswer::Unreachable;
    if (connect(bus.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
        // A listening socket whose queue is full takes no one: that bus is silent.
        return errno == EAGAIN ? TBusAnswer::Silent : TBusAnswer::Unreachable;
    constexpr char Question[] = "\0AUTH\r\n";
    const bool asked = send(bus.Get(), Question, sizeof Question - 1, MSG_NOSIGNAL) == ssize_t(sizeof Question - 1);
    return !asked || AnswersBy(bus.Get(), Deadline) ? TBusAnswer::Answered : TBusAnswer::Silent;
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
    TBusAnswer answer = TBusAnswer::Unreachable;
    // A client tries the entries in turn and takes the first bus it reaches.
    while (!entries.empty() && answer == TBusAnswer::Unreachable) {
        const std::string_view entry = entries.substr(0, entries.find(';'));
        entries.remove_prefix(std::min(entry.size() + 1, entries.size()));
        const std::optional<TBusSocket> bus = SocketOf(entry);
        if (!bus)
            return {};
        answer = AskTheBus(*bus, deadline);
    }
    if (answer != TBusAnswer::Silent)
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
