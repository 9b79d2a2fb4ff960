#include "WaylandSession.h"

#include "support/ChildProcess.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace {

using namespace std::chrono_literals;

// Weston's output in its own pixels, which fits the X server's screen at
// every scale used here.
constexpr int OutputWidth = 640, OutputHeight = 400;
// The desktop's colour, which no window of Tessivo's has.
constexpr Rgb Desktop{32, 64, 96};
const std::string Socket = "tessivo-wayland";

// The smallest window that can be Tessivo's, and the largest pointer
// Weston draws, at a scale of 1.
constexpr int SmallestWindow = 100;
constexpr int LargestPointer = 32;

ServerOptions ScreenFor(const WestonOptions& Options)
{
    ServerOptions server;
    server.Screen = std::to_string(OutputWidth * Options.Scale) + "x" + std::to_string(OutputHeight * Options.Scale) + "x24";
    return server;
}

// No panel, no screen lock, no blanking, no animation: the output shows
// the desktop's colour and the clients' windows as they are, and nothing
// else but the pointer.
void WriteWestonConfiguration(const std::string& Path)
{
    std::ofstream(Path) << "[core]\nidle-time=0\n[shell]\nbackground-color=0xff204060\npanel-position=none\n"
                           "locking=false\nanimation=none\nclose-animation=none\nstartup-animation=none\n"
                           "focus-animation=none\n";
}

} // namespace

WaylandSession::WaylandSession(const WestonOptions& Options)
    : screen_(ScreenFor(Options)), scale_(Options.Scale)
{
    if (!Options.KeyboardLayout.empty())
        screen_.SetKeyboardLayout(Options.KeyboardLayout, Options.KeyboardVariant);
    char folder[] = "/tmp/tessivo-wayland-XXXXXX";
    folder_ = mkdtemp(folder);
    WriteWestonConfiguration(folder_ + "/weston.ini");
    westonPid_ = fork();
    if (westonPid_ == 0) {
        setpgid(0, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("DISPLAY", screen_.DisplayName().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        const std::string width = "--width=" + std::to_string(OutputWidth);
        const std::string height = "--height=" + std::to_string(OutputHeight);
        const std::string scale = "--scale=" + std::to_string(scale_);
        const std::string socket = "--socket=" + Socket;
        const std::string config = "--config=" + folder_ + "/weston.ini";
        const std::string log = "--log=" + folder_ + "/weston.log";
        execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", width.c_str(), height.c_str(),
            scale.c_str(), socket.c_str(), config.c_str(), log.c_str(), nullptr);
        _exit(127);
    }
    setpgid(westonPid_, westonPid_);
    // The pointer starts in the middle of the screen, where Weston draws it.
    const bool ready = WaitUntil(10s, [this] {
        return std::filesystem::exists(folder_ + "/" + Socket)
            && screen_.Grab({OutputWidth * scale_ / 4, OutputHeight * scale_ / 4, 1, 1}).Contains(Desktop);
    });
    if (!ready) {
        // No destructor runs for a session that was never made.
        StopProcessGroup(westonPid_, 3s);
        throw std::runtime_error("weston did not show its desktop: is weston installed?");
    }
}

WaylandSession::~WaylandSession()
{
    if (otherClientPid_ > 0)
        StopProcessGroup(otherClientPid_, 3s);
    StopProcessGroup(westonPid_, 3s);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> WaylandSession::Environment() const
{
    // The socket by its whole path, which holds whatever runtime folder a
    // test gives the program besides, such as a session bus's own.
    return {"XDG_RUNTIME_DIR=" + folder_, "WAYLAND_DISPLAY=" + folder_ + "/" + Socket};
}

void WaylandSession::StartTessivo(StartOptions Options)
{
    std::vector<std::string> environment = Environment();
    // The choice is Tessivo's own, as in a desktop session. Without the
    // title bar and border Qt draws, the window on the output is its client
    // area alone, where the controls' points are.
    environment.push_back("QT_QPA_PLATFORM");
    environment.push_back("QT_WAYLAND_DISABLE_WINDOWDECORATION=1");
    environment.insert(environment.end(), Options.Environment.begin(), Options.Environment.end());
    Options.Environment = environment;
    Options.Arguments.insert(Options.Arguments.begin(), "--trace-hints");
    screen_.LaunchTessivo(Options);
    // The window counts as shown once it has stood painted in one place for
    // a moment: the shell may still be placing it.
    screen_.MovePointer(OutputWidth * scale_ - 1, OutputHeight * scale_ - 1);
    std::optional<ScreenRect> placed;
    auto placedSince = std::chrono::steady_clock::now();
    const bool shown = WaitUntil(10s, [&] {
        const std::optional<ScreenRect> found = FindMainWindow();
        if (found != placed) {
            placed = found;
            placedSince = std::chrono::steady_clock::now();
        }
        return placed && placed->Width >= SmallestWindow && placed->Height >= SmallestWindow
            && std::chrono::steady_clock::now() - placedSince >= 300ms;
    });
    if (!shown)
        throw std::runtime_error("Tessivo's main window did not show on the compositor: " + screen_.TessivoLog());
    main_ = *placed;
    MoveAway();
}

std::optional<ScreenRect> WaylandSession::FindMainWindow()
{
    // Without its decorations, the window is all of the output that is not
    // the desktop, and its colour is the commonest there. Weston draws the
    // pointer on the output, in the corner it is moved to, or still in the
    // one it came from: those corners do not count.
    const ScreenRect output{0, 0, OutputWidth * scale_, OutputHeight * scale_};
    const int pointerSize = LargestPointer * scale_;
    const auto inACorner = [&](int X, int Y) {
        return (X < pointerSize && Y < pointerSize) || (X >= output.Width - pointerSize && Y >= output.Height - pointerSize);
    };
    const Pixels shown = screen_.Grab(output);
    int left = output.Width, top = output.Height, right = -1, bottom = -1;
    std::vector<Rgb> window;
    for (int y = 0; y < output.Height; ++y)
        for (int x = 0; x < output.Width; ++x)
            if (!(shown.At(x, y) == Desktop) && !inACorner(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                window.push_back(shown.At(x, y));
            }
    if (right < 0)
        return std::nullopt;
    windowColour_ = Pixels{1, int(window.size()), window}.Commonest();
    return ScreenRect{left, top, right - left + 1, bottom - top + 1};
}

ScreenRect WaylandSession::OnScreen(const ScreenRect& Rect) const
{
    return {ScreenX(Rect.X), ScreenY(Rect.Y), Rect.Width * scale_, Rect.Height * scale_};
}

void WaylandSession::RestOn(Point P)
{
    screen_.MovePointer(ScreenX(P.X), ScreenY(P.Y));
}

void WaylandSession::MoveAway()
{
    // The corner of the output farthest from the main window.
    const int x = main_.X + main_.Width / 2 < OutputWidth * scale_ / 2 ? OutputWidth * scale_ - 4 : 2;
    const int y = main_.Y + main_.Height / 2 < OutputHeight * scale_ / 2 ? OutputHeight * scale_ - 4 : 2;
    screen_.MovePointer(x, y);
}

bool WaylandSession::WaitForTheMainWindowAlone(std::chrono::milliseconds Within)
{
    return WaitUntil(Within, [this] { return FindMainWindow() == std::optional(main_); });
}

bool WaylandSession::WaitForAnotherWindow(std::chrono::milliseconds Within)
{
    return WaitUntil(Within, [this] {
        const std::optional<ScreenRect> shown = FindMainWindow();
        return shown && !(*shown == main_);
    });
}

void WaylandSession::StartAnotherClient()
{
    const std::vector<std::string> environment = Environment();
    otherClientPid_ = fork();
    if (otherClientPid_ == 0) {
        setpgid(0, 0);
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        execlp("weston-simple-shm", "weston-simple-shm", nullptr);
        _exit(127);
    }
    setpgid(otherClientPid_, otherClientPid_);
}

void WaylandSession::ClickOn(Point P)
{
    screen_.Click(ScreenX(P.X), ScreenY(P.Y));
    MoveAway();
}

std::optional<TracedHint> WaylandSession::HintAt(Point P)
{
    MoveAway();
    RestOn(P);
    // What the program did before may still be on its way into the trace:
    // the hint is the one that shows below the point.
    const std::optional<TracedHint> hint = WaitUntil(3s, [&] {
        const std::optional<TracedHint> shown = WaitForShow(0ms);
        return shown && shown->Rect.X == P.X && shown->Rect.Y == P.Y + 20 ? shown : std::nullopt;
    });
    if (hint)
        Shown(*hint);
    return hint;
}

Pixels WaylandSession::Shown(const TracedHint& Hint)
{
    // The popup is mapped a moment after the trace tells of it, and painted
    // after that: the window's or the desktop's colour still shows there
    // until it is.
    Pixels before;
    Pixels shown;
    WaitUntil(3s, [&] {
        before = std::exchange(shown, screen_.Grab(OnScreen(Hint.Rect)));
        const Rgb commonest = shown.Commonest();
        return shown.Data == before.Data && commonest != Desktop && commonest != windowColour_;
    });
    return shown;
}

std::optional<std::vector<std::string>> WaylandSession::WaitForTraceLine(
    const std::regex& Line, std::chrono::milliseconds Within)
{
    std::optional<std::vector<std::string>> groups;
    WaitUntil(Within, [&] {
        const std::string trace = screen_.TessivoLog();
        std::size_t start = traceRead_;
        for (std::size_t end = trace.find('\n', start); end != std::string::npos; end = trace.find('\n', start)) {
            const std::string line = trace.substr(start, end - start);
            start = end + 1;
            std::smatch found;
            if (std::regex_search(line, found, Line)) {
                traceRead_ = start;
                groups = std::vector<std::string>(found.begin(), found.end());
                return true;
            }
        }
        return false;
    });
    return groups;
}

std::optional<TracedHint> WaylandSession::WaitForShow(std::chrono::milliseconds Within)
{
    static const std::regex show(R"trace( show (\w+) "([^"]*)" at (-?\d+),(-?\d+) size (\d+)x(\d+))trace");
    const auto groups = WaitForTraceLine(show, Within);
    if (!groups)
        return std::nullopt;
    const auto number = [&](int Index) { return std::stoi((*groups)[std::size_t(Index)]); };
    return TracedHint{(*groups)[1], (*groups)[2], {number(3), number(4), number(5), number(6)}};
}

std::optional<std::string> WaylandSession::WaitForHide(std::chrono::milliseconds Within)
{
    static const std::regex hide(R"( hide reason=([a-z-]+))");
    const auto groups = WaitForTraceLine(hide, Within);
    return groups ? std::optional((*groups)[1]) : std::nullopt;
}

void WaylandSession::ForgetTrace()
{
    traceRead_ = screen_.TessivoLog().size();
}
