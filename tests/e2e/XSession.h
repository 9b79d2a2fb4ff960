// An X server of the test's own (Xvfb) with the real Tessivo on it, driven
// through XTest and read back through the server: window tree, geometry,
// pixels.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "MainWindowPoints.h"

// Xlib's names stay in the source: its macros clash with the test framework's.
struct _XDisplay;
using XWindowId = unsigned long;

struct ScreenRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    int Right() const { return X + Width; }
    int Bottom() const { return Y + Height; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
    friend std::ostream& operator<<(std::ostream& Out, const ScreenRect& R)
    {
        return Out << R.Width << "x" << R.Height << " at " << R.X << "," << R.Y;
    }
};

struct Rgb {
    int Red = 0, Green = 0, Blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend std::ostream& operator<<(std::ostream& Out, const Rgb& C)
    {
        return Out << "rgb(" << C.Red << ", " << C.Green << ", " << C.Blue << ")";
    }
};

// What the server shows in a rectangle of the screen.
struct Pixels {
    int Width = 0, Height = 0;
    std::vector<Rgb> Data;
    Rgb At(int X, int Y) const { return Data[std::size_t(Y * Width + X)]; }
    // The colour most pixels have.
    Rgb Commonest() const;
    bool Contains(const Rgb& Colour) const;
    // The first and the last column from From on that hold a pixel darker
    // than the threshold; -1 when there is none.
    int FirstDarkColumn(int From, int Threshold = 96) const;
    int LastDarkColumn(int From, int Threshold = 96) const;
    // The difference in brightness between the darkest and the brightest
    // pixel: text stands out of its background by it.
    int Contrast() const;
};

// A colour's brightness, as its brightest channel.
int Brightness(const Rgb& Colour);

struct ShownWindow {
    XWindowId Id = 0;
    ScreenRect Rect;
};

// A monitor of the X server's screen, as RandR 1.5 defines it.
struct Monitor {
    std::string Name;
    ScreenRect Rect;
};

// How the X server is set up.
struct ServerOptions {
    // Xvfb's screen, as WIDTHxHEIGHTxDEPTH.
    std::string Screen = "1280x800x24";
    // The monitors the screen is divided into; none leaves it one monitor.
    std::vector<Monitor> Monitors;
    // The X resources Tessivo finds on the server, such as "Xft.dpi: 192".
    std::string Resources;
    // The display of an X server that runs already, such as a Wayland
    // compositor's XWayland; empty starts an Xvfb of the session's own.
    std::string Display;
};

// How Tessivo is started.
struct StartOptions {
    // Whether "hint.bmp" stands beside the executable.
    bool WithPicture = true;
    // Environment entries (NAME=VALUE) laid over the test's usual ones.
    std::vector<std::string> Environment{};
    // The folder, inside the session's own, that Tessivo is copied into; a
    // name of any bytes but "/". Empty: the session's folder itself.
    std::string Subfolder{};
    // Tessivo's working directory; empty: the test's own.
    std::string WorkingDirectory{};
    // Called with the executable's folder once Tessivo and its picture are
    // there, before it starts: to put other files beside it.
    std::function<void(const std::string& Folder)> PrepareFolder{};
    // Command-line arguments after the program's name.
    std::vector<std::string> Arguments{};
    // How Tessivo is named to itself (its argv[0]): "Tessivo", as a shell
    // names a program found on its path, or a path to the executable, with
    // "FOLDER" standing for its folder.
    std::string StartedAs = "Tessivo";
    // Called in Tessivo's process just before it is executed: to set a
    // resource limit or change what the process sees of the file system.
    std::function<void()> BeforeExec{};
};

class XSession {
public:
    explicit XSession(const ServerOptions& Options = {});
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // The server's display name, such as ":5", for programs started beside it.
    const std::string& DisplayName() const { return display_; }
    // Starts Tessivo from a folder of its own and waits for its main window.
    void StartTessivo(const StartOptions& Options = {});
    // Starts Tessivo the same way without waiting for anything, as when it
    // is a client of another window system than this server.
    void LaunchTessivo(const StartOptions& Options);
    bool TessivoRunning();
    // Tessivo's process id while it runs.
    int TessivoPid() const { return tessivoPid_; }
    // How many connections a process has opened to the session's own X
    // server so far, closed ones included.
    int ServerConnectionsOf(int Pid) const;
    // Asks the main window to close, as a window manager's close button does
    // (WM_DELETE_WINDOW).
    void CloseMainWindow();
    // Tessivo's exit code once it has ended (128 + the signal's number when
    // a signal ended it), or nothing when it still runs after the time.
    std::optional<int> WaitForTessivoExit(std::chrono::milliseconds Within);
    // What Tessivo wrote to its standard output and error streams.
    std::string TessivoLog() const;
    ScreenRect MainWindow() const { return main_.Rect; }
    XWindowId MainWindowId() const { return main_.Id; }
    // Lowers Tessivo's limit of open files to the descriptors it holds now,
    // so that the next one it asks for is refused; and gives it back the
    // limit it had.
    void ExhaustTessivosFiles();
    void RestoreTessivosFiles();
    // Destroys a window from this connection, as another program on the
    // display may (xdotool's windowclose does the same).
    void DestroyWindow(XWindowId Window);
    // What another program on the display may do to a window too: unmap
    // it; put it inside a window of this connection's own, unmapped, where
    // nothing of it shows; send it an event that says the server destroyed
    // it; set one of its properties to 32-bit items (CARDINAL).
    void UnmapWindow(XWindowId Window);
    void TakeIntoAHiddenWindow(XWindowId Window);
    void SendDestroyNotify(XWindowId Window);
    void SetProperty32(XWindowId Window, const std::string& Name, const std::vector<unsigned long>& Items);

    // Starts a window manager on the server, openbox unless Command names
    // another, and waits until it manages the screen; it stops with the
    // session, with whatever it started. Windows are then found inside its
    // frames.
    void StartWindowManager(const std::vector<std::string>& Command = {"openbox", "--sm-disable"});
    // Sets the server's keyboard layout, as setxkbmap does; before Tessivo
    // starts, so that it reads the layout from the start.
    void SetKeyboardLayout(const std::string& Layout, const std::string& Variant);

    void MovePointer(int X, int Y);
    void Click(int X, int Y);
    // Turns the wheel one notch towards the user, where the pointer is.
    void TurnWheel();
    // Drags a window that a window manager has framed by the middle of its
    // title bar, with the first button, as a hand does; false when the
    // frame has not come by Dx, Dy within the time.
    bool DragByTitleBar(XWindowId Window, int Dx, int Dy);
    // Covers the rectangle with a window of this connection's own for a
    // moment: what was beneath is exposed again.
    void CoverAndUncover(const ScreenRect& Rect);
    void PressKey(const std::string& KeySymName);
    // Holds Modifier down while pressing Key, both named as key symbols.
    void PressChord(const std::string& Modifier, const std::string& Key);
    void Type(const std::string& Text);
    void ResizeMainWindow(int Width, int Height);
    // Moves the main window, without a window manager, and waits until it
    // stands there at the width given: Qt resizes a window that comes onto
    // a monitor of another scale.
    void MoveMainWindow(int X, int Y, int Width);

    // The override-redirect window that Tessivo maps for a hint, once it
    // shows, or nothing when none shows within the time.
    std::optional<ShownWindow> WaitForHint(std::chrono::milliseconds Within);
    // Waits until no hint window is mapped; false when one still is.
    bool WaitForNoHint(std::chrono::milliseconds Within);
    // Mapped top-level windows that are neither the main window nor a hint.
    std::vector<ShownWindow> Dialogs();
    std::optional<ShownWindow> WaitForDialog(std::chrono::milliseconds Within);
    // The one dialog that comes up after Gone has gone, such as a message
    // box after the prompt it answers.
    std::optional<ShownWindow> WaitForDialogAfter(XWindowId Gone, std::chrono::milliseconds Within);
    bool WaitForNoDialog(std::chrono::milliseconds Within);
    // A window's title: its WM_NAME, and its _NET_WM_NAME as UTF-8.
    std::string WindowName(XWindowId Window);
    std::string NetWindowName(XWindowId Window);
    // The width and height of the first picture in a window's icon
    // (_NET_WM_ICON), once it has one, or nothing when none comes in time.
    std::optional<std::pair<int, int>> WaitForIconSize(XWindowId Window, std::chrono::milliseconds Within);
    // True when Window is the topmost mapped child of the root.
    bool IsTopmost(XWindowId Window);
    XWindowId FocusWindow();
    // Gives the main window the input focus, as a window manager would when
    // it maps the window; Xvfb has none.
    void FocusMainWindow();
    // The window the window manager calls active (_NET_ACTIVE_WINDOW); 0
    // without a window manager.
    XWindowId ActiveWindow();
    // Whether a window manager has put Window into a frame of its own.
    bool InFrame(XWindowId Window);
    // Where the window stands with the frame its window manager declares
    // (_NET_FRAME_EXTENTS): the frame a person sees, without the invisible
    // borders that some window managers (metacity) catch the pointer with.
    // The window alone while none is declared.
    ScreenRect DeclaredFrame(XWindowId Window);
    // The title a window manager shows: _NET_WM_NAME, or WM_NAME without it.
    std::string Title(XWindowId Window);
    // The names of the atoms a property holds, as _NET_WM_STATE does.
    std::vector<std::string> AtomNames(XWindowId Window, const std::string& Property);
    // The window Window stands for (WM_TRANSIENT_FOR); 0 when none.
    XWindowId TransientFor(XWindowId Window);
    // The text in a selection, PRIMARY or CLIPBOARD, as its owner gives it
    // in UTF-8; nothing when no one owns it.
    std::optional<std::string> SelectionText(const std::string& Selection);

    Pixels Grab(const ScreenRect& Rect);
    // Saves what the server shows in the rectangle as a PNG.
    void SaveScreenshot(const ScreenRect& Rect, const std::string& Path);

    // Rests the pointer on a point and returns the hint that shows there.
    std::optional<ShownWindow> RestAndWaitForHint(int X, int Y);
    // Moves the pointer off every control and waits for any hint to go.
    void MoveAway();

    // Points of the main window's client area, on the screen.
    int ScreenX(Point P) const { return main_.Rect.X + P.X; }
    int ScreenY(Point P) const { return main_.Rect.Y + P.Y; }
    // Rests the pointer on a point of the main window.
    void RestOn(Point P) { MovePointer(ScreenX(P), ScreenY(P)); }
    // Clicks a point of the main window, then moves the pointer away.
    void ClickOn(Point P);
    // The hint that shows at a point of the main window, the pointer coming
    // there from off every control.
    std::optional<ShownWindow> HintAt(Point P);
    // Clicks the "Durata" button at a point, types Seconds into the prompt
    // and confirms it, then moves the pointer away; false when the prompt
    // did not open or did not close.
    bool EnterDuration(Point P, const std::string& Seconds);

private:
    struct TopLevel {
        XWindowId Id;
        ScreenRect Rect;
        bool OverrideRedirect;
        std::string Name;
    };
    std::vector<TopLevel> MappedTopLevels();
    void WaitForMainWindow();
    // Waits until a dialog has the focus and is painted.
    void WaitUntilReady(const ShownWindow& Dialog);
    // Whether what the server shows in the rectangle is no longer the bare
    // root's black.
    bool Painted(const ScreenRect& Rect);
    // Whether a hint window's raised frame shows in the rectangle: its first paint.
    bool FramePainted(const ScreenRect& Rect);
    // Waits until what the server shows in the rectangle has stayed the same
    // for Still.
    bool WaitUntilStill(const ScreenRect& Rect, std::chrono::milliseconds Still, std::chrono::milliseconds Within);
    void Sync();
    void SetMonitors(const std::vector<Monitor>& Monitors);
    void SetResources(const std::string& Resources);
    unsigned long AtomNamed(const std::string& Name);
    // The 32-bit items of a window's property, of any type.
    std::vector<unsigned long> Property32(XWindowId Window, const std::string& Name);
    // The window inside a child of the root that a window manager manages
    // (the one with WM_STATE); the child itself when it is no frame.
    XWindowId ClientIn(XWindowId RootChild);
    bool WindowManagerRuns();

    // Collects Tessivo's status if it has ended; true when it has.
    bool ReapTessivo();

    int xvfbPid_ = -1;
    int tessivoPid_ = -1;
    int windowManagerPid_ = -1;
    std::optional<int> tessivoExitCode_;
    std::optional<unsigned long> tessivosFileLimit_;
    std::string display_;
    std::string folder_;
    _XDisplay* x_ = nullptr;
    ShownWindow main_;
    std::map<std::string, unsigned long> atoms_;
};
