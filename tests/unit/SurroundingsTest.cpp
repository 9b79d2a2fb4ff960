// The session bus and the Wayland compositor as the program finds them
// before the window system opens: every way a D-Bus address names a local
// socket, a bus or compositor that answers, one that is not there, one that
// hangs up, and one that takes the connection and never answers.
#include "support/EnvironmentEntry.h"

#include "classlib/Surroundings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A bus or compositor of the test's own at a path or an abstract name:
// silent, it takes connections and never answers; answering, it answers the
// first thing a client says, with what a bus says to a client that asks how
// to authenticate, as dbus-daemon does; hanging up, it closes the
// connection it took.
class FakeServer {
public:
    enum class TKind { Silent, Answering, HangingUp };

    FakeServer(const std::string& Name, bool Abstract, TKind Kind)
    {
        socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = Abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, Name.data(), Name.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + Name.size() + (Abstract ? 0 : 1));
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(socket_, 16) != 0)
            throw std::runtime_error("cannot listen on " + Name);
        if (Kind != TKind::Silent)
            answering_ = std::thread([this, Kind] {
                const int client = accept(socket_, nullptr, nullptr);
                char question[64];
                if (Kind == TKind::Answering && client >= 0 && recv(client, question, sizeof question, 0) > 0)
                    send(client, "REJECTED EXTERNAL\r\n", 19, MSG_NOSIGNAL);
                if (client >= 0)
                    close(client);
            });
    }
    ~FakeServer()
    {
        shutdown(socket_, SHUT_RDWR);
        if (answering_.joinable())
            answering_.join();
        close(socket_);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

private:
    int socket_ = -1;
    std::thread answering_;
};

class SessionBus : public ::testing::Test {
protected:
    SessionBus()
    {
        char pattern[] = "/tmp/tessivo-bus-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    ~SessionBus() override { fs::remove_all(folder_); }

    std::string Path(const std::string& Name) const { return (folder_ / Name).native(); }
    // A name in the abstract namespace that no other test takes.
    std::string AbstractName() const { return "tessivo-test-bus-" + std::to_string(getpid()); }

    // What the program does with Address: the line it says, and the
    // address it leaves for Qt.
    std::pair<std::string, std::optional<std::string>> GiveUpWith(const std::optional<std::string>& Address)
    {
        const EnvironmentEntry address("DBUS_SESSION_BUS_ADDRESS", Address);
        const EnvironmentEntry runtime("XDG_RUNTIME_DIR", folder_.native());
        std::string said = GiveUpASilentSessionBus();
        const char* left = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        return {said, left ? std::optional<std::string>(left) : std::nullopt};
    }

private:
    fs::path folder_;
};

TEST_F(SessionBus, ABusThatTakesTheConnectionAndNeverAnswersIsGivenUpWithOneLine)
{
    const std::string escapedFolder = [&] {
        std::string path = Path("bus");
        return path.replace(path.find("/tmp/"), 5, "%2ftmp%2F");
    }();
    struct Row {
        const char* What;
        std::optional<std::string> Address;
        bool Abstract;
    };
    const std::vector<Row> rows{
        {"a path", "unix:path=" + Path("bus") + ",guid=0123456789abcdef", false},
        {"a path written with escapes", "unix:path=" + escapedFolder, false},
        {"an abstract name", "unix:abstract=" + AbstractName(), true},
        {"the runtime folder's", "unix:runtime=yes", false},
        {"no address: the runtime folder's", std::nullopt, false},
        {"after an entry that is not there", "unix:path=" + Path("nobody") + ";unix:path=" + Path("bus"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const FakeServer bus(row.Abstract ? AbstractName() : Path("bus"), row.Abstract, FakeServer::TKind::Silent);
        const auto [said, left] = GiveUpWith(row.Address);
        EXPECT_EQ(said, "The session bus did not answer within 2 seconds: Tessivo runs without it, and without accessibility");
        EXPECT_EQ(left, "disabled:") << "an address that fails at once";
        fs::remove(Path("bus"));
    }
}

TEST_F(SessionBus, ABusThatAnswersOrIsNotThereIsLeftAsItIs)
{
    const std::string answering = "unix:path=" + Path("answering");
    const FakeServer bus(Path("answering"), false, FakeServer::TKind::Answering);
    struct Row {
        const char* What;
        std::optional<std::string> Address;
    };
    const std::vector<Row> rows{
        {"a bus that answers", answering},
        {"no bus at the path", "unix:path=" + Path("nobody")},
        // Left to the client, which knows how to reach it.
        {"a bus over TCP first", "tcp:host=localhost,port=1;" + answering},
        {"no address and no bus in the runtime folder", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        const auto [said, left] = GiveUpWith(row.Address);
        EXPECT_EQ(said, "");
        EXPECT_EQ(left, row.Address);
    }
}

TEST_F(SessionBus, AWaylandCompositorServesOnlyWhenItAnswersInTime)
{
    const auto kind = FakeServer::TKind::Answering;
    const FakeServer answering(Path("wayland-answering"), false, kind);
    const FakeServer absolute(Path("absolute"), false, kind);
    const FakeServer silent(Path("wayland-silent"), false, FakeServer::TKind::Silent);
    const FakeServer hangingUp(Path("wayland-hanging-up"), false, FakeServer::TKind::HangingUp);
    // A socket that was left behind: bound, and no one listens on it.
    const int left = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, Path("wayland-left").c_str());
    ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Row {
        std::optional<std::string> Display;
        bool InRuntimeFolder;
        std::string Why;
    };
    const std::vector<Row> rows{
        {"wayland-answering", true, ""},
        {Path("absolute"), false, ""},
        {"wayland-silent", true, "the compositor \"wayland-silent\" did not answer within 2 seconds"},
        {"wayland-hanging-up", true, "the compositor \"wayland-hanging-up\" closed the connection"},
        {"wayland-9", true, "the compositor \"wayland-9\" cannot be reached: No such file or directory"},
        {"wayland-left", true, "the compositor \"wayland-left\" cannot be reached: Connection refused"},
        {"wayland-answering", false, "the compositor \"wayland-answering\" cannot be reached: XDG_RUNTIME_DIR is not set"},
        {std::nullopt, true, "WAYLAND_DISPLAY is not set"},
        {"", true, "WAYLAND_DISPLAY is not set"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Display.value_or("(unset)"));
        const EnvironmentEntry display("WAYLAND_DISPLAY", row.Display);
        const EnvironmentEntry runtime("XDG_RUNTIME_DIR", row.InRuntimeFolder ? std::optional(Path("")) : std::nullopt);
        EXPECT_EQ(WhyNoWaylandCompositor(), row.Why);
    }
    close(left);
}

} // namespace
