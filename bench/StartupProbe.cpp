// Measures Tessivo from outside, on an X server of its own, beside a bare Qt
// program with the same window: time from exec to the main window mapped and
// to its first paint, CPU time and resident memory once idle, and the time
// from the pointer coming to rest on a control to its hint being mapped.
// Rounds alternate the two programs; the figures are medians with min and
// max, and the medians of each round's Tessivo-over-bare ratios.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int HintPauseMs = 500;

struct Sample {
    double MapMs = 0, PaintMs = 0, CpuMs = 0, RssMiB = 0;
    std::optional<double> HintBeyondPauseMs;
    std::optional<double> GraphicHintBeyondPauseMs;
};

// Where the probe points and clicks, in the main window at its designed place.
constexpr int LeftColourX = 188 + 80, LeftColourY = 161 + 36;
constexpr int LeftGraphicBoxX = 188 + 40, LeftGraphicBoxY = 161 + 96;

double Milliseconds(Clock::duration Duration)
{
    return std::chrono::duration<double, std::milli>(Duration).count();
}

// Starts a program with the given environment; returns its pid.
pid_t Spawn(const std::vector<std::string>& Command, const std::vector<std::string>& Environment)
{
    std::vector<char*> argv;
    for (const std::string& word : Command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : Environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t Pid)
{
    kill(Pid, SIGTERM);
    waitpid(Pid, nullptr, 0);
}

// The CPU time all the program's threads have run so far, in ms, as the
// scheduler counts it in nanoseconds.
double CpuMilliseconds(pid_t Pid)
{
    namespace fs = std::filesystem;
    double nanoseconds = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        double running = 0;
        schedstat >> running;
        nanoseconds += running;
    }
    return nanoseconds / 1e6;
}

// Reads one line of output from a command started with a pipe.
std::string FirstLineOf(const std::string& Command)
{
    FILE* pipe = popen(Command.c_str(), "r");
    if (!pipe)
        return {};
    char line[512] = {};
    const bool read = fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string text = read ? line : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

double ResidentMiB(pid_t Pid)
{
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The environments the programs are measured in: a plain X server; one
// like a desktop's, where Qt loads the GTK platform theme and talks to an
// input method (IBus) running on the session bus; and a Wayland compositor
// (Weston, on its X11 backend in the same X server), whose clients both
// programs are. A compositor shows a window once it has a first picture:
// there the window is mapped when its first paint reaches the output, which
// Weston's own window on the X server tells.
enum class Setting { Plain, Desktop, Wayland };

class Probe {
public:
    explicit Probe(Setting Where) : setting_(Where)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe");
        xvfb_ = fork();
        if (xvfb_ == 0) {
            close(pipeEnds[0]);
            const std::string fd = std::to_string(pipeEnds[1]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string number;
        for (char c = 0; read(pipeEnds[0], &c, 1) == 1 && c != '\n';)
            number += c;
        display_ = ":" + number;
        x_ = XOpenDisplay(display_.c_str());
        if (!x_)
            throw std::runtime_error("no X server: is Xvfb installed?");
        XSetErrorHandler(IgnoreErrors);
        int error = 0;
        if (!XDamageQueryExtension(x_, &damageEvent_, &error))
            throw std::runtime_error("the X server has no DAMAGE extension");
        XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
        home_ = "/tmp/tessivo-probe-" + std::to_string(getpid());
        mkdir(home_.c_str(), 0700);
        bus_ = FirstLineOf("dbus-daemon --session --fork --print-address=1 2>/dev/null");
        if (bus_.empty())
            std::fprintf(stderr, "No dbus-daemon: the programs run without a session bus.\n");
        if (setting_ == Setting::Desktop)
            StartInputMethod();
        if (setting_ == Setting::Wayland)
            StartCompositor();
    }
    ~Probe()
    {
        if (inputMethod_ > 0)
            Stop(inputMethod_);
        if (compositor_ > 0)
            Stop(compositor_);
        if (!bus_.empty())
            std::system("pkill -f 'dbus-daemon --session --fork' >/dev/null 2>&1");
        XCloseDisplay(x_);
        kill(xvfb_, SIGTERM);
        waitpid(xvfb_, nullptr, 0);
        std::system(("rm -rf " + home_).c_str());
    }

    Sample Measure(const std::string& Program, const std::string& Title, bool MeasureHint)
    {
        const std::vector<std::string> environment = Environment();
        Drain();
        Sample sample;
        const auto start = Clock::now();
        const pid_t pid = Spawn({Program}, environment);
        Window main = 0;
        std::map<Window, Damage> damages;
        bool painted = false;
        while (!painted && Clock::now() - start < 20s) {
            XEvent event;
            if (!NextEvent(event, 100ms))
                continue;
            if (event.type == CreateNotify && event.xcreatewindow.parent == DefaultRootWindow(x_))
                damages[event.xcreatewindow.window] = XDamageCreate(x_, event.xcreatewindow.window, XDamageReportNonEmpty);
            else if (setting_ == Setting::Wayland && event.type == damageEvent_ + XDamageNotify) {
                XDamageSubtract(x_, outputDamage_, None, None);
                sample.MapMs = sample.PaintMs = Milliseconds(Clock::now() - start);
                painted = true;
            } else if (event.type == MapNotify && !event.xmap.override_redirect && NameOf(event.xmap.window) == Title) {
                main = event.xmap.window;
                sample.MapMs = Milliseconds(Clock::now() - start);
                XSetInputFocus(x_, main, RevertToParent, CurrentTime);
            } else if (event.type == damageEvent_ + XDamageNotify) {
                const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
                if (damage->drawable == main && main) {
                    sample.PaintMs = Milliseconds(Clock::now() - start);
                    painted = true;
                }
            }
        }
        for (const auto& [window, damage] : damages)
            XDamageDestroy(x_, damage);
        std::this_thread::sleep_for(1s);
        sample.CpuMs = CpuMilliseconds(pid);
        sample.RssMiB = ResidentMiB(pid);
        if (MeasureHint && setting_ != Setting::Wayland) {
            sample.HintBeyondPauseMs = HintLatency();
            ClickAt(LeftGraphicBoxX, LeftGraphicBoxY);
            sample.GraphicHintBeyondPauseMs = HintLatency();
        }
        Stop(pid);
        return sample;
    }

private:
    std::vector<std::string> Environment() const
    {
        std::vector<std::string> environment{"DISPLAY=" + display_, "HOME=" + home_, "XDG_RUNTIME_DIR=" + home_,
            "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8",
            setting_ == Setting::Wayland ? "QT_QPA_PLATFORM=wayland" : "QT_QPA_PLATFORM=xcb"};
        if (!bus_.empty())
            environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_);
        if (setting_ == Setting::Desktop) {
            environment.insert(environment.end(), {"QT_QPA_PLATFORMTHEME=gtk3", "GTK_THEME=Adwaita",
                "XDG_CURRENT_DESKTOP=GNOME", "QT_IM_MODULE=ibus", "XMODIFIERS=@im=ibus"});
        }
        if (setting_ == Setting::Wayland)
            environment.push_back("WAYLAND_DISPLAY=" + CompositorSocket);
        return environment;
    }

    // Weston on the X server, with nothing on its output but the clients'
    // windows; once it shows, the damage to its window is every new picture
    // on the output.
    void StartCompositor()
    {
        std::ofstream(home_ + "/weston.ini") << "[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n"
                                                 "animation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n";
        compositor_ = Spawn({"/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman", "--width=1024", "--height=700",
                                "--socket=" + CompositorSocket, "--config=" + home_ + "/weston.ini"},
            {"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + home_, "PATH=/usr/bin:/bin"});
        for (int tries = 0; tries < 200 && !std::filesystem::exists(home_ + "/" + CompositorSocket); ++tries)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(1s);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count);
        if (count == 0)
            throw std::runtime_error("Weston did not show its output: is weston installed?");
        outputDamage_ = XDamageCreate(x_, children[count - 1], XDamageReportNonEmpty);
        XFree(children);
    }

    const std::string CompositorSocket = "probe-wayland";

    void StartInputMethod()
    {
        std::vector<std::string> environment = Environment();
        inputMethod_ = Spawn({"/usr/bin/ibus-daemon", "--xim", "--panel=disable", "--replace"}, environment);
        // The daemon is ready once it owns its name on the session bus.
        const std::string ask = "DBUS_SESSION_BUS_ADDRESS='" + bus_
            + "' dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner"
              " string:org.freedesktop.IBus 2>/dev/null | grep -c true";
        for (int tries = 0; tries < 100 && FirstLineOf(ask) != "1"; ++tries)
            std::this_thread::sleep_for(50ms);
    }

    void ClickAt(int X, int Y)
    {
        XTestFakeMotionEvent(x_, -1, X, Y, CurrentTime);
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        XSync(x_, False);
        std::this_thread::sleep_for(100ms);
    }

    // From the pointer coming to rest on the left "Colore" to a hint mapped;
    // the pointer starts off the window, with no hint showing.
    std::optional<double> HintLatency()
    {
        XTestFakeMotionEvent(x_, -1, 1, 1, CurrentTime);
        XSync(x_, False);
        std::this_thread::sleep_for(300ms);
        while (XPending(x_)) {
            XEvent stale;
            XNextEvent(x_, &stale);
        }
        XTestFakeMotionEvent(x_, -1, LeftColourX, LeftColourY, CurrentTime);
        XSync(x_, False);
        const auto rested = Clock::now();
        while (Clock::now() - rested < 3s) {
            XEvent event;
            if (NextEvent(event, 50ms) && event.type == MapNotify && event.xmap.override_redirect) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(x_, event.xmap.window, &attributes) && attributes.width > 3)
                    return Milliseconds(Clock::now() - rested) - HintPauseMs;
            }
        }
        return std::nullopt;
    }

    bool NextEvent(XEvent& Event, Clock::duration Within)
    {
        const auto deadline = Clock::now() + Within;
        while (!XPending(x_)) {
            const auto left = deadline - Clock::now();
            if (left <= 0s)
                return false;
            fd_set descriptors;
            FD_ZERO(&descriptors);
            FD_SET(ConnectionNumber(x_), &descriptors);
            timeval timeout{0, long(std::chrono::duration_cast<std::chrono::microseconds>(left).count())};
            select(ConnectionNumber(x_) + 1, &descriptors, nullptr, nullptr, &timeout);
        }
        XNextEvent(x_, &Event);
        return true;
    }

    void Drain()
    {
        XTestFakeMotionEvent(x_, -1, 1, 1, CurrentTime);
        XSync(x_, False);
        if (setting_ == Setting::Wayland)
            WaitForAStillOutput();
        while (XPending(x_)) {
            XEvent event;
            XNextEvent(x_, &event);
        }
    }

    // The compositor repaints its output as the pointer moves and a window
    // goes. Its output's damage reports only when it goes from none to some,
    // so each report is emptied; once none has come for a while, the next
    // is the next program's first picture.
    void WaitForAStillOutput()
    {
        const auto giveUp = Clock::now() + 5s;
        XEvent event;
        while (Clock::now() < giveUp && NextEvent(event, 300ms))
            if (event.type == damageEvent_ + XDamageNotify)
                XDamageSubtract(x_, outputDamage_, None, None);
    }

    std::string NameOf(Window Id)
    {
        char* name = nullptr;
        XFetchName(x_, Id, &name);
        std::string text = name ? name : "";
        if (name)
            XFree(name);
        return text;
    }

    Setting setting_;
    pid_t xvfb_ = -1;
    pid_t inputMethod_ = -1;
    pid_t compositor_ = -1;
    std::string display_;
    std::string home_;
    std::string bus_;
    Display* x_ = nullptr;
    int damageEvent_ = 0;
    Damage outputDamage_ = 0;
};

struct Summary {
    double Median, Min, Max;
};

Summary Summarise(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    const double median = n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
    return {median, Values.front(), Values.back()};
}

void PrintRow(const char* What, const std::vector<double>& Tessivo, const std::vector<double>& Bare, const char* Unit)
{
    std::vector<double> ratios;
    for (std::size_t round = 0; round < Tessivo.size(); ++round)
        ratios.push_back(Tessivo[round] / Bare[round]);
    const Summary t = Summarise(Tessivo), b = Summarise(Bare), r = Summarise(ratios);
    const auto cell = [Unit](const Summary& S) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f %s (%.1f-%.1f)", S.Median, Unit, S.Min, S.Max);
        return std::string(text);
    };
    std::printf("| %-26s | %-27s | %-27s | %.3f (%.3f-%.3f) |\n", What, cell(t).c_str(), cell(b).c_str(), r.Median, r.Min,
        r.Max);
}

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, Setting> settings{
        {"plain", Setting::Plain}, {"desktop", Setting::Desktop}, {"wayland", Setting::Wayland}};
    if (argc < 4 || argc > 5 || (argc == 5 && !settings.contains(argv[4]))) {
        std::fprintf(stderr, "usage: %s ROUNDS TESSIVO BARE [plain|desktop|wayland]\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    Probe probe(argc == 5 ? settings.at(argv[4]) : Setting::Plain);
    std::vector<Sample> tessivo, bare;
    for (int round = 0; round < rounds; ++round) {
        // Alternating who goes first keeps warm caches from favouring one side.
        if (round % 2) {
            bare.push_back(probe.Measure(argv[3], "Bare", false));
            tessivo.push_back(probe.Measure(argv[2], "Tessivo", true));
        } else {
            tessivo.push_back(probe.Measure(argv[2], "Tessivo", true));
            bare.push_back(probe.Measure(argv[3], "Bare", false));
        }
        std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    }
    const auto column = [](const std::vector<Sample>& Samples, double Sample::*Field) {
        std::vector<double> values;
        for (const Sample& sample : Samples)
            values.push_back(sample.*Field);
        return values;
    };
    std::printf("| %-26s | %-27s | %-27s | %-21s |\n", "measure (median, min-max)", "Tessivo", "bare Qt 6 program",
        "Tessivo / bare");
    std::printf("|%s|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(29, '-').c_str(), std::string(29, '-').c_str(),
        std::string(23, '-').c_str());
    PrintRow("exec to window mapped", column(tessivo, &Sample::MapMs), column(bare, &Sample::MapMs), "ms");
    PrintRow("exec to first paint", column(tessivo, &Sample::PaintMs), column(bare, &Sample::PaintMs), "ms");
    PrintRow("CPU time to idle", column(tessivo, &Sample::CpuMs), column(bare, &Sample::CpuMs), "ms");
    PrintRow("resident memory, idle", column(tessivo, &Sample::RssMiB), column(bare, &Sample::RssMiB), "MiB");
    const auto printLatency = [&](const char* Window, std::optional<double> Sample::*Field) {
        std::vector<double> values;
        for (const Sample& sample : tessivo)
            if (sample.*Field)
                values.push_back(*(sample.*Field));
        if (values.empty())
            return;
        const Summary h = Summarise(values);
        std::printf("%s hint mapped %.1f ms after the %d ms pause (median of %zu; %.1f-%.1f).\n", Window, h.Median,
            HintPauseMs, values.size(), h.Min, h.Max);
    };
    std::printf("\n");
    printLatency("Standard", &Sample::HintBeyondPauseMs);
    printLatency("Graphic", &Sample::GraphicHintBeyondPauseMs);
    return 0;
}
