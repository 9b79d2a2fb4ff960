#include "XSession.h"

#include "support/ChildProcess.h"
#include "support/TestPipe.h"
#include "support/WaitUntil.h"

// Qt before Xlib: Xlib's macros break Qt's headers.
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>


#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A corner of the screen that no window of the program covers, where the
// pointer rests off every control.
constexpr int AwayX = 2, AwayY = 2;

// Starts Xvfb on a display number it picks itself and returns its pid and
// the display. The server writes a line to its log for every client that
// connects, naming the client's process.
std::pair<int, std::string> StartXvfb(const ServerOptions& Options, const std::string& Log)
{
    TestPipe displayNumber;
    const int pid = fork();
    if (pid == 0) {
        const int log = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDERR_FILENO);
        dup2(log, STDOUT_FILENO);
        const std::string fd = std::to_string(displayNumber.WritingEndForProgram());
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", Options.Screen.c_str(), "-nolisten", "tcp",
            "-audit", "4", nullptr);
        _exit(127);
    }
    displayNumber.CloseWritingEnd();
    const std::string number = displayNumber.ReadLine(10s);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: is it installed?");
    return {pid, ":" + number};
}

void StopAndForget(int& Pid)
{
    if (Pid <= 0)
        return;
    StopProcess(Pid, 1s);
    Pid = -1;
}

// Windows come and go while the tests look at the tree: asking about one
// that has just gone is no failure. Xlib's default handler would end the test.
int IgnoreVanishedWindows(Display*, XErrorEvent* Error)
{
    if (Error->error_code != BadWindow && Error->error_code != BadDrawable && Error->error_code != BadMatch)
        std::fprintf(stderr, "X error %d on request %d\n", Error->error_code, Error->request_code);
    return 0;
}

// Runs a program to its end with its output silenced; true when it succeeded.
bool Run(const std::vector<std::string>& Command)
{
    const int pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        std::vector<char*> arguments;
        for (const std::string& argument : Command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

KeySym KeySymOf(char C)
{
    static const std::map<char, const char*> names{
        {'.', "period"}, {',', "comma"}, {'-', "minus"}, {' ', "space"}, {'+', "plus"}};
    const auto named = names.find(C);
    if (named != names.end())
        return XStringToKeysym(named->second);
    return XStringToKeysym(std::string(1, C).c_str());
}

} // namespace

Rgb Pixels::Commonest() const
{
    std::map<std::tuple<int, int, int>, int> counts;
    for (const Rgb& pixel : Data)
        ++counts[{pixel.Red, pixel.Green, pixel.Blue}];
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return {std::get<0>(most->first), std::get<1>(most->first), std::get<2>(most->first)};
}

bool Pixels::Contains(const Rgb& Colour) const
{
    return std::find(Data.begin(), Data.end(), Colour) != Data.end();
}

int Pixels::Contrast() const
{
    const auto [darkest, brightest] = std::minmax_element(
        Data.begin(), Data.end(), [](const Rgb& a, const Rgb& b) { return Brightness(a) < Brightness(b); });
    return Brightness(*brightest) - Brightness(*darkest);
}

int Brightness(const Rgb& Colour)
{
    return std::max({Colour.Red, Colour.Green, Colour.Blue});
}

int Pixels::FirstDarkColumn(int From, int Threshold) const
{
    for (int x = From; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Brightness(At(x, y)) < Threshold)
                return x;
    return -1;
}

int Pixels::LastDarkColumn(int From, int Threshold) const
{
    for (int x = Width - 1; x >= From; --x)
        for (int y = 0; y < Height; ++y)
            if (Brightness(At(x, y)) < Threshold)
                return x;
    return -1;
}

XSession::XSession(const ServerOptions& Options)
{
    XSetErrorHandler(IgnoreVanishedWindows);
    char folder[] = "/tmp/tessivo-e2e-XXXXXX";
    folder_ = mkdtemp(folder);
    if (Options.Display.empty()) {
        auto [pid, display] = StartXvfb(Options, folder_ + "/xvfb.log");
        xvfbPid_ = pid;
        display_ = display;
    } else {
        display_ = Options.Display;
    }
    x_ = WaitUntil(2s, [&] { return XOpenDisplay(display_.c_str()); });
    if (!x_)
        throw std::runtime_error("cannot open " + display_);
    // The settings live as long as this connection: Xvfb resets itself
    // when its last client goes.
    if (!Options.Monitors.empty())
        SetMonitors(Options.Monitors);
    if (!Options.Resources.empty())
        SetResources(Options.Resources);
}

XSession::~XSession()
{
    StopAndForget(tessivoPid_);
    if (windowManagerPid_ > 0)
        StopProcessGroup(windowManagerPid_, 1s);
    if (x_)
        XCloseDisplay(x_);
    StopAndForget(xvfbPid_);
    // Every process that wrote into the folder has ended; a destructor
    // throws nothing, and a file left behind in /tmp fails no test.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void XSession::StartTessivo(const StartOptions& Options)
{
    LaunchTessivo(Options);
    WaitForMainWindow();
}

void XSession::LaunchTessivo(const StartOptions& Options)
{
    namespace fs = std::filesystem;
    const fs::path built(TESSIVO_EXE);
    const fs::path home = Options.Subfolder.empty() ? fs::path(folder_) : fs::path(folder_) / Options.Subfolder;
    fs::create_directories(home);
    const fs::path executable = home / "Tessivo";
    fs::copy_file(built, executable, fs::copy_options::overwrite_existing);
    if (Options.WithPicture)
        fs::copy_file(built.parent_path() / "hint.bmp", home / "hint.bmp", fs::copy_options::overwrite_existing);
    if (Options.PrepareFolder)
        Options.PrepareFolder(home.native());
    // Xvfb puts the pointer in the middle of the screen, over the window that
    // is about to map there: its control's hint would show before the test
    // points anywhere.
    MovePointer(AwayX, AwayY);
    tessivoExitCode_.reset();
    tessivoPid_ = fork();
    if (tessivoPid_ == 0) {
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SESSION_MANAGER");
        for (const std::string& entry : Options.Environment)
            putenv(const_cast<char*>(entry.c_str()));
        const int log = open((folder_ + "/tessivo.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDERR_FILENO);
        dup2(log, STDOUT_FILENO);
        if (!Options.WorkingDirectory.empty() && chdir(Options.WorkingDirectory.c_str()) != 0)
            _exit(126);
        if (Options.BeforeExec)
            Options.BeforeExec();
        std::string startedAs = Options.StartedAs;
        if (const auto at = startedAs.find("FOLDER"); at != std::string::npos)
            startedAs.replace(at, 6, home.native());
        std::vector<char*> arguments{startedAs.data()};
        for (const std::string& argument : Options.Arguments)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execv(executable.c_str(), arguments.data());
        _exit(127);
    }
}

void XSession::WaitForMainWindow()
{
    const auto findMain = [this] {
        for (const TopLevel& window : MappedTopLevels())
            if (!window.OverrideRedirect && window.Name == "Tessivo") {
                main_ = {window.Id, window.Rect};
                return true;
            }
        return false;
    };
    if (!WaitUntil(10s, findMain))
        throw std::runtime_error("Tessivo's main window did not appear");
    // Qt follows the pointer once it has handled the window's first expose:
    // the window is painted then, and no longer shows the black beneath it.
    // A window manager may map its frame before it has placed it, so the
    // window counts as shown once it is painted where it has stood still for
    // a moment.
    ScreenRect placed = main_.Rect;
    auto placedSince = std::chrono::steady_clock::now();
    const bool shown = WaitUntil(10s, [&] {
        if (!findMain())
            return false;
        if (!(main_.Rect == placed)) {
            placed = main_.Rect;
            placedSince = std::chrono::steady_clock::now();
        }
        return Painted(main_.Rect) && std::chrono::steady_clock::now() - placedSince >= 100ms;
    });
    if (!shown)
        throw std::runtime_error("Tessivo's main window was not painted in its place");
}

int XSession::ServerConnectionsOf(int Pid) const
{
    std::ifstream log(folder_ + "/xvfb.log");
    const std::string client = "pid=" + std::to_string(Pid) + " )";
    int connections = 0;
    for (std::string line; std::getline(log, line);)
        if (line.find(" connected from ") != std::string::npos && line.ends_with(client))
            ++connections;
    return connections;
}

void XSession::ExhaustTessivosFiles()
{
    // A new descriptor takes the lowest free number: a limit of that number
    // refuses it.
    std::set<int> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(tessivoPid_) + "/fd"))
        open.insert(std::stoi(entry.path().filename().native()));
    int lowestFree = 0;
    while (open.contains(lowestFree))
        ++lowestFree;
    rlimit previous{};
    if (prlimit(tessivoPid_, RLIMIT_NOFILE, nullptr, &previous) != 0)
        throw std::runtime_error("cannot read Tessivo's limit of open files");
    rlimit lowered = previous;
    lowered.rlim_cur = rlim_t(lowestFree);
    if (prlimit(tessivoPid_, RLIMIT_NOFILE, &lowered, nullptr) != 0)
        throw std::runtime_error("cannot lower Tessivo's limit of open files");
    tessivosFileLimit_ = previous.rlim_cur;
}

void XSession::RestoreTessivosFiles()
{
    rlimit limit{};
    if (!tessivosFileLimit_ || prlimit(tessivoPid_, RLIMIT_NOFILE, nullptr, &limit) != 0)
        throw std::runtime_error("no limit of open files to give back");
    limit.rlim_cur = rlim_t(*tessivosFileLimit_);
    if (prlimit(tessivoPid_, RLIMIT_NOFILE, &limit, nullptr) != 0)
        throw std::runtime_error("cannot give Tessivo back its limit of open files");
}

void XSession::DestroyWindow(XWindowId Window)
{
    XDestroyWindow(x_, Window);
    Sync();
}

void XSession::UnmapWindow(XWindowId Window)
{
    XUnmapWindow(x_, Window);
    Sync();
}

void XSession::TakeIntoAHiddenWindow(XWindowId Window)
{
    const ::Window hidden = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 100, 100, 0, 0, 0);
    XReparentWindow(x_, Window, hidden, 0, 0);
    Sync();
}

void XSession::SendDestroyNotify(XWindowId Window)
{
    XEvent event{};
    event.xdestroywindow.type = DestroyNotify;
    event.xdestroywindow.event = Window;
    event.xdestroywindow.window = Window;
    XSendEvent(x_, Window, False, StructureNotifyMask, &event);
    Sync();
}

void XSession::SetProperty32(XWindowId Window, const std::string& Name, const std::vector<unsigned long>& Items)
{
    // Xlib takes 32-bit items as longs.
    XChangeProperty(x_, Window, AtomNamed(Name), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(Items.data()), int(Items.size()));
    Sync();
}

bool XSession::TessivoRunning()
{
    return tessivoPid_ > 0 && !ReapTessivo();
}

bool XSession::ReapTessivo()
{
    int status = 0;
    if (tessivoPid_ <= 0 || waitpid(tessivoPid_, &status, WNOHANG) != tessivoPid_)
        return false;
    tessivoExitCode_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    tessivoPid_ = -1;
    return true;
}

void XSession::CloseMainWindow()
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = main_.Id;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, main_.Id, False, NoEventMask, &event);
    Sync();
}

std::optional<int> XSession::WaitForTessivoExit(std::chrono::milliseconds Within)
{
    WaitUntil(Within, [this] { return tessivoExitCode_.has_value() || ReapTessivo(); });
    return tessivoExitCode_;
}

std::string XSession::TessivoLog() const
{
    std::ifstream log(folder_ + "/tessivo.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

void XSession::StartWindowManager(const std::vector<std::string>& Command)
{
    // What the window manager starts may outlive its parent (xfwm4's
    // session bus starts xfconfd, which writes its settings into the
    // session's folder as it ends): orphans of this process's children come
    // to it, to be waited for when the session stops.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    windowManagerPid_ = fork();
    if (windowManagerPid_ == 0) {
        // A session of its own, so that the window manager and whatever it
        // starts stop together with the session.
        setsid();
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDERR_FILENO);
        dup2(quiet, STDOUT_FILENO);
        setenv("DISPLAY", display_.c_str(), 1);
        // The window manager's own configuration, not the one of whoever
        // runs the tests.
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        std::vector<char*> arguments;
        for (const std::string& argument : Command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execvp(arguments.front(), arguments.data());
        _exit(127);
    }
    if (!WaitUntil(10s, [this] { return WindowManagerRuns(); }))
        throw std::runtime_error(Command.front() + " did not take the screen: is it installed?");
    // A window manager takes the screen before it is ready to manage
    // windows, and may let a window mapped meanwhile go unmanaged for good
    // (openbox does): it is ready once it frames a probe window, mapped
    // again until it does. The probe goes with its own connection.
    Display* client = XOpenDisplay(display_.c_str());
    if (!client)
        throw std::runtime_error("cannot open " + display_);
    const ::Window probe = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 10, 10, 0, 0, 0);
    const bool framing = WaitUntil(
        10s,
        [&] {
            XUnmapWindow(client, probe);
            XMapWindow(client, probe);
            XSync(client, False);
            return WaitUntil(500ms, [&] { return InFrame(probe); });
        },
        0ms);
    XCloseDisplay(client);
    if (!framing)
        throw std::runtime_error(Command.front() + " did not frame a window");
}

void XSession::SetKeyboardLayout(const std::string& Layout, const std::string& Variant)
{
    if (!Run({"setxkbmap", "-display", display_, "-layout", Layout, "-variant", Variant}))
        throw std::runtime_error("setxkbmap could not set the layout " + Layout + " (" + Variant
            + "): is x11-xkb-utils installed?");
    // Xlib keeps the keyboard mapping it has read until it hears of the new
    // one, and the keys this session presses are looked up in it.
    Sync();
    while (XPending(x_)) {
        XEvent event;
        XNextEvent(x_, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
}

void XSession::MovePointer(int X, int Y)
{
    XTestFakeMotionEvent(x_, -1, X, Y, CurrentTime);
    Sync();
}

void XSession::Click(int X, int Y)
{
    MovePointer(X, Y);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    Sync();
}

void XSession::TurnWheel()
{
    // To the X server the wheel's notches are presses of buttons 4 and 5.
    XTestFakeButtonEvent(x_, 5, True, CurrentTime);
    XTestFakeButtonEvent(x_, 5, False, CurrentTime);
    Sync();
}

bool XSession::DragByTitleBar(XWindowId Window, int Dx, int Dy)
{
    const ScreenRect start = DeclaredFrame(Window);
    std::vector<unsigned long> extents = Property32(Window, "_NET_FRAME_EXTENTS");
    extents.resize(4);
    const int fromX = start.X + start.Width / 2;
    const int fromY = start.Y + int(extents[2]) / 2;
    MovePointer(fromX, fromY);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    Sync();
    // In steps, as a hand moves: a window manager starts to move a window
    // once the pointer has gone a few pixels with the button down, and then
    // follows the pointer's moves, but not those it read before it started
    // (openbox): the hand wavers at the end until the frame has come, and
    // only then lets go.
    constexpr int Steps = 10;
    for (int step = 1; step <= Steps; ++step)
        MovePointer(fromX + Dx * step / Steps, fromY + Dy * step / Steps);
    const bool moved = WaitUntil(5s, [&] {
        const ScreenRect now = DeclaredFrame(Window);
        if (now.X == start.X + Dx && now.Y == start.Y + Dy)
            return true;
        MovePointer(fromX + Dx + 1, fromY + Dy);
        MovePointer(fromX + Dx, fromY + Dy);
        return false;
    });
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    Sync();
    return moved;
}

void XSession::CoverAndUncover(const ScreenRect& Rect)
{
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window cover = XCreateWindow(x_, DefaultRootWindow(x_), Rect.X, Rect.Y, unsigned(Rect.Width),
        unsigned(Rect.Height), 0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(x_, cover);
    Sync();
    WaitUntil(1s, [&] { return IsTopmost(cover); });
    XDestroyWindow(x_, cover);
    Sync();
}

void XSession::PressKey(const std::string& KeySymName)
{
    const KeyCode code = XKeysymToKeycode(x_, XStringToKeysym(KeySymName.c_str()));
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    Sync();
}

void XSession::PressChord(const std::string& Modifier, const std::string& Key)
{
    const KeyCode modifier = XKeysymToKeycode(x_, XStringToKeysym(Modifier.c_str()));
    XTestFakeKeyEvent(x_, modifier, True, CurrentTime);
    PressKey(Key);
    XTestFakeKeyEvent(x_, modifier, False, CurrentTime);
    Sync();
}

void XSession::Type(const std::string& Text)
{
    for (const char c : Text) {
        if (c == '#') {
            PressChord("Shift_L", "numbersign");
            continue;
        }
        const KeyCode code = XKeysymToKeycode(x_, KeySymOf(c));
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
    }
    Sync();
}

void XSession::ResizeMainWindow(int Width, int Height)
{
    XResizeWindow(x_, main_.Id, unsigned(Width), unsigned(Height));
    Sync();
    WaitUntil(2s, [&] {
        XWindowAttributes attributes;
        XGetWindowAttributes(x_, main_.Id, &attributes);
        return attributes.width == Width && attributes.height == Height;
    });
    main_.Rect.Width = Width;
    main_.Rect.Height = Height;
    // Qt lays the window out for its new size before it paints the area
    // that was bare root: once that area is painted, the layout is done.
    const ScreenRect newCorner{main_.Rect.Right() - 8, main_.Rect.Bottom() - 8, 8, 8};
    WaitUntil(2s, [&] { return Painted(newCorner); });
}

void XSession::MoveMainWindow(int X, int Y, int Width)
{
    XMoveWindow(x_, main_.Id, X, Y);
    Sync();
    const bool moved = WaitUntil(3s, [&] {
        XWindowAttributes attributes;
        XGetWindowAttributes(x_, main_.Id, &attributes);
        main_.Rect = {attributes.x, attributes.y, attributes.width, attributes.height};
        return attributes.x == X && attributes.y == Y && attributes.width == Width;
    });
    if (!moved)
        throw std::runtime_error("the main window did not come to " + std::to_string(X) + ", " + std::to_string(Y)
            + " at the width " + std::to_string(Width) + ": it is at " + std::to_string(main_.Rect.X) + ", "
            + std::to_string(main_.Rect.Y) + ", " + std::to_string(main_.Rect.Width) + " wide");
}

std::optional<ShownWindow> XSession::WaitForHint(std::chrono::milliseconds Within)
{
    std::optional<ShownWindow> hint;
    WaitUntil(Within, [&] {
        for (const TopLevel& window : MappedTopLevels())
            if (window.OverrideRedirect && window.Rect.Width > 3) {
                hint = ShownWindow{window.Id, window.Rect};
                return true;
            }
        return false;
    });
    // The window is mapped before its first paint reaches the server, and a
    // hint may paint again as it settles (the graphic hint repaints itself
    // on white): it counts as shown once its frame is painted and its
    // picture has held still for a moment.
    if (hint) {
        WaitUntil(2s, [&] { return FramePainted(hint->Rect); });
        WaitUntilStill(hint->Rect, 100ms, 2s);
    }
    return hint;
}

bool XSession::WaitForNoHint(std::chrono::milliseconds Within)
{
    return WaitUntil(Within, [&] {
        for (const TopLevel& window : MappedTopLevels())
            if (window.OverrideRedirect && window.Rect.Width > 3)
                return false;
        return true;
    });
}

std::vector<ShownWindow> XSession::Dialogs()
{
    std::vector<ShownWindow> dialogs;
    for (const TopLevel& window : MappedTopLevels())
        if (!window.OverrideRedirect && window.Id != main_.Id && window.Rect.Width > 3)
            dialogs.push_back({window.Id, window.Rect});
    return dialogs;
}

std::optional<ShownWindow> XSession::WaitForDialog(std::chrono::milliseconds Within)
{
    std::optional<ShownWindow> dialog;
    WaitUntil(Within, [&] {
        const auto dialogs = Dialogs();
        if (!dialogs.empty())
            dialog = dialogs.front();
        return dialog.has_value();
    });
    if (dialog)
        WaitUntilReady(*dialog);
    return dialog;
}

std::optional<ShownWindow> XSession::WaitForDialogAfter(XWindowId Gone, std::chrono::milliseconds Within)
{
    std::optional<ShownWindow> dialog;
    WaitUntil(Within, [&] {
        const auto dialogs = Dialogs();
        if (dialogs.size() == 1 && dialogs.front().Id != Gone)
            dialog = dialogs.front();
        return dialog.has_value();
    });
    if (dialog)
        WaitUntilReady(*dialog);
    return dialog;
}

void XSession::WaitUntilReady(const ShownWindow& Dialog)
{
    // Keys typed before the dialog has the focus would go elsewhere, and a
    // dialog not yet painted may not have laid out the widget they are for.
    WaitUntil(3s, [&] { return FocusWindow() == Dialog.Id; });
    WaitUntil(3s, [&] { return Painted(Dialog.Rect); });
}

bool XSession::Painted(const ScreenRect& Rect)
{
    const Pixels pixels = Grab(Rect);
    return pixels.Data.empty() || !(pixels.Commonest() == Rgb{0, 0, 0});
}

bool XSession::FramePainted(const ScreenRect& Rect)
{
    const Pixels pixels = Grab(Rect);
    // A rootless server gives no picture to wait for.
    if (pixels.Data.empty())
        return true;
    if (pixels.Width < 2 || pixels.Height < 4)
        return false;
    // The raised frame: the left edge in the light colour down to where the
    // dark bottom edge begins, the bottom row all dark, and the two apart.
    const Rgb light = pixels.At(0, 0);
    const Rgb dark = pixels.At(pixels.Width - 1, pixels.Height - 1);
    if (light == dark)
        return false;
    for (int y = 0; y < pixels.Height - 2; ++y)
        if (!(pixels.At(0, y) == light))
            return false;
    for (int x = 1; x < pixels.Width; ++x)
        if (!(pixels.At(x, pixels.Height - 1) == dark))
            return false;
    return true;
}

bool XSession::WaitUntilStill(const ScreenRect& Rect, std::chrono::milliseconds Still, std::chrono::milliseconds Within)
{
    Pixels last = Grab(Rect);
    auto since = std::chrono::steady_clock::now();
    return WaitUntil(Within, [&] {
        Pixels now = Grab(Rect);
        if (!(now.Data == last.Data)) {
            last = std::move(now);
            since = std::chrono::steady_clock::now();
            return false;
        }
        return std::chrono::steady_clock::now() - since >= Still;
    });
}

bool XSession::WaitForNoDialog(std::chrono::milliseconds Within)
{
    return WaitUntil(Within, [&] { return Dialogs().empty(); });
}

std::string XSession::WindowName(XWindowId Window)
{
    char* name = nullptr;
    XFetchName(x_, Window, &name);
    const std::string text = name ? name : "";
    if (name)
        XFree(name);
    return text;
}

std::string XSession::NetWindowName(XWindowId Window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x_, Window, XInternAtom(x_, "_NET_WM_NAME", False), 0, 1024, False,
        XInternAtom(x_, "UTF8_STRING", False), &type, &format, &count, &after, &data);
    const std::string text = data ? std::string(reinterpret_cast<const char*>(data), count) : "";
    if (data)
        XFree(data);
    return text;
}

bool XSession::IsTopmost(::Window Window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count);
    ::Window top = 0;
    for (unsigned index = 0; index < count; ++index) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x_, children[index], &attributes) && attributes.map_state == IsViewable)
            top = children[index];
    }
    if (children)
        XFree(children);
    return top == Window;
}

::Window XSession::FocusWindow()
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    return focus;
}

void XSession::FocusMainWindow()
{
    XSetInputFocus(x_, main_.Id, RevertToParent, CurrentTime);
    Sync();
    WaitUntil(3s, [&] { return FocusWindow() == main_.Id; });
}

::Window XSession::ActiveWindow()
{
    const std::vector<unsigned long> active = Property32(DefaultRootWindow(x_), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : active.front();
}

bool XSession::InFrame(::Window Window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x_, Window, &root, &parent, &children, &count))
        return false;
    if (children)
        XFree(children);
    return parent != root;
}

std::string XSession::Title(::Window Window)
{
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(x_, Window, AtomNamed("_NET_WM_NAME"), 0, 4096, False, AtomNamed("UTF8_STRING"), &type, &format,
            &count, &after, &data) == Success && data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    if (!title.empty())
        return title;
    char* name = nullptr;
    XFetchName(x_, Window, &name);
    title = name ? name : "";
    if (name)
        XFree(name);
    return title;
}

std::optional<std::pair<int, int>> XSession::WaitForIconSize(::Window Window, std::chrono::milliseconds Within)
{
    std::vector<unsigned long> icon;
    if (!WaitUntil(Within, [&] { return (icon = Property32(Window, "_NET_WM_ICON")).size() >= 2; }))
        return std::nullopt;
    return std::pair(int(icon[0]), int(icon[1]));
}

std::vector<std::string> XSession::AtomNames(::Window Window, const std::string& Property)
{
    std::vector<std::string> names;
    for (const unsigned long atom : Property32(Window, Property)) {
        char* name = XGetAtomName(x_, atom);
        names.emplace_back(name ? name : "");
        if (name)
            XFree(name);
    }
    return names;
}

::Window XSession::TransientFor(::Window Window)
{
    ::Window owner = 0;
    return XGetTransientForHint(x_, Window, &owner) ? owner : 0;
}

std::optional<std::string> XSession::SelectionText(const std::string& Selection)
{
    const ::Window requestor = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 1, 1, 0, 0, 0);
    const ::Atom property = AtomNamed("TESSIVO_E2E_SELECTION");
    XConvertSelection(x_, AtomNamed(Selection), AtomNamed("UTF8_STRING"), property, requestor, CurrentTime);
    Sync();
    XEvent notify{};
    const bool answered = WaitUntil(3s, [&] { return XCheckTypedWindowEvent(x_, requestor, SelectionNotify, &notify); });
    std::optional<std::string> text;
    if (answered && notify.xselection.property != None) {
        ::Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x_, requestor, property, 0, 4096, True, AnyPropertyType, &type, &format, &count, &after,
                &data) == Success && data && format == 8)
            text = std::string(reinterpret_cast<const char*>(data), count);
        if (data)
            XFree(data);
    }
    XDestroyWindow(x_, requestor);
    Sync();
    return text;
}

Pixels XSession::Grab(const ScreenRect& Rect)
{
    Sync();
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), Rect.X, Rect.Y, unsigned(Rect.Width), unsigned(Rect.Height),
        AllPlanes, ZPixmap);
    // A rootless XWayland server gives no picture of its root window.
    if (!image)
        return {};
    Pixels pixels{Rect.Width, Rect.Height, {}};
    pixels.Data.reserve(std::size_t(Rect.Width * Rect.Height));
    for (int y = 0; y < Rect.Height; ++y)
        for (int x = 0; x < Rect.Width; ++x) {
            const unsigned long value = XGetPixel(image, x, y);
            pixels.Data.push_back({int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)});
        }
    XDestroyImage(image);
    return pixels;
}

void XSession::SaveScreenshot(const ScreenRect& Rect, const std::string& Path)
{
    const Pixels pixels = Grab(Rect);
    QImage image(pixels.Width, pixels.Height, QImage::Format_RGB32);
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x) {
            const Rgb pixel = pixels.At(x, y);
            image.setPixel(x, y, qRgb(pixel.Red, pixel.Green, pixel.Blue));
        }
    image.save(QString::fromStdString(Path));
}

std::optional<ShownWindow> XSession::RestAndWaitForHint(int X, int Y)
{
    MovePointer(X, Y);
    return WaitForHint(2s);
}

void XSession::MoveAway()
{
    MovePointer(AwayX, AwayY);
    WaitForNoHint(2s);
}

void XSession::ClickOn(Point P)
{
    Click(ScreenX(P), ScreenY(P));
    MoveAway();
}

bool XSession::EnterDuration(Point P, const std::string& Seconds)
{
    Click(ScreenX(P), ScreenY(P));
    if (!WaitForDialog(3s))
        return false;
    Type(Seconds);
    PressKey("Return");
    const bool closed = WaitForNoDialog(3s);
    MoveAway();
    return closed;
}

std::optional<ShownWindow> XSession::HintAt(Point P)
{
    MoveAway();
    return RestAndWaitForHint(ScreenX(P), ScreenY(P));
}

ScreenRect XSession::DeclaredFrame(XWindowId Window)
{
    XWindowAttributes attributes;
    ::Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(x_, Window, &attributes)
        || !XTranslateCoordinates(x_, Window, DefaultRootWindow(x_), 0, 0, &x, &y, &child))
        return {};
    std::vector<unsigned long> extents = Property32(Window, "_NET_FRAME_EXTENTS");
    extents.resize(4);
    const auto [left, right, top, bottom] = std::array{int(extents[0]), int(extents[1]), int(extents[2]), int(extents[3])};
    return {x - left, y - top, attributes.width + left + right, attributes.height + top + bottom};
}

std::vector<XSession::TopLevel> XSession::MappedTopLevels()
{
    std::vector<TopLevel> windows;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count);
    for (unsigned index = 0; index < count; ++index) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x_, children[index], &attributes) || attributes.map_state != IsViewable)
            continue;
        const bool overrideRedirect = attributes.override_redirect != 0;
        const ::Window window = overrideRedirect ? children[index] : ClientIn(children[index]);
        // Under a window manager a window has come once the manager has
        // marked it managed (WM_STATE): it may map a frame before (openbox
        // does), and its own windows hold none.
        if (!overrideRedirect && windowManagerPid_ > 0 && Property32(window, "WM_STATE").empty())
            continue;
        ScreenRect rect{attributes.x, attributes.y, attributes.width, attributes.height};
        if (window != children[index]) {
            // A client inside a window manager's frame: its place on the
            // screen is where its origin falls on the root.
            if (!XGetWindowAttributes(x_, window, &attributes) || attributes.map_state != IsViewable)
                continue;
            ::Window under = 0;
            XTranslateCoordinates(x_, window, root, 0, 0, &rect.X, &rect.Y, &under);
            rect.Width = attributes.width;
            rect.Height = attributes.height;
        }
        char* name = nullptr;
        XFetchName(x_, window, &name);
        windows.push_back({window, rect, overrideRedirect, name ? name : ""});
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return windows;
}

void XSession::Sync()
{
    XSync(x_, False);
}

void XSession::SetMonitors(const std::vector<Monitor>& Monitors)
{
    // The first monitor takes the screen's one output, which replaces the
    // monitor the server made for it; the others have no output of their own.
    const ::Window root = DefaultRootWindow(x_);
    XRRScreenResources* resources = XRRGetScreenResources(x_, root);
    for (std::size_t index = 0; index < Monitors.size(); ++index) {
        const bool first = index == 0;
        XRRMonitorInfo* monitor = XRRAllocateMonitor(x_, first ? 1 : 0);
        if (first)
            monitor->outputs[0] = resources->outputs[0];
        const ScreenRect& rect = Monitors[index].Rect;
        monitor->name = XInternAtom(x_, Monitors[index].Name.c_str(), False);
        monitor->x = rect.X;
        monitor->y = rect.Y;
        monitor->width = rect.Width;
        monitor->height = rect.Height;
        // About 96 dots per inch, so that the size in millimetres says nothing odd.
        monitor->mwidth = rect.Width * 254 / 960;
        monitor->mheight = rect.Height * 254 / 960;
        XRRSetMonitor(x_, root, monitor);
        XRRFreeMonitors(monitor);
    }
    XRRFreeScreenResources(resources);
    Sync();
}

void XSession::SetResources(const std::string& Resources)
{
    XChangeProperty(x_, DefaultRootWindow(x_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(Resources.c_str()), int(Resources.size()));
    Sync();
}

unsigned long XSession::AtomNamed(const std::string& Name)
{
    const auto known = atoms_.find(Name);
    if (known != atoms_.end())
        return known->second;
    return atoms_[Name] = XInternAtom(x_, Name.c_str(), False);
}

std::vector<unsigned long> XSession::Property32(::Window Window, const std::string& Name)
{
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(x_, Window, AtomNamed(Name), 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
            &data) == Success && data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

::Window XSession::ClientIn(::Window RootChild)
{
    std::vector<::Window> pending{RootChild};
    while (!pending.empty()) {
        const ::Window window = pending.back();
        pending.pop_back();
        if (!Property32(window, "WM_STATE").empty())
            return window;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x_, window, &root, &parent, &children, &count) && children) {
            pending.insert(pending.end(), children, children + count);
            XFree(children);
        }
    }
    return RootChild;
}

bool XSession::WindowManagerRuns()
{
    if (XGetSelectionOwner(x_, AtomNamed("WM_S0")) == None)
        return false;
    // The check window names itself once the window manager has set up.
    const std::vector<unsigned long> check = Property32(DefaultRootWindow(x_), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty())
        return false;
    const std::vector<unsigned long> own = Property32(check.front(), "_NET_SUPPORTING_WM_CHECK");
    return !own.empty() && own.front() == check.front();
}
