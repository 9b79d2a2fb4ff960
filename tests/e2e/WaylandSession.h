// A Wayland session of the test's own: Weston on its X11 backend, its output
// one window at the top-left corner of a private Xvfb, with the real Tessivo
// as its native client. The X server is the session's screen, pointer and
// keyboard: XTest drives Weston's window, and its pixels are Weston's
// output. What only the client knows, such as where a hint stands in the
// main window, is read from Tessivo's trace.
#pragma once

#include "XSession.h"

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

struct WestonOptions {
    // The output's scale: 2 doubles every client's pixels on the screen.
    int Scale = 1;
    // The keyboard's layout and its variant, as setxkbmap names them; Weston
    // takes them from the X server as it starts. Empty: the server's own.
    std::string KeyboardLayout{};
    std::string KeyboardVariant{};
};

// A hint as the trace tells it, in the main window's frame.
struct TracedHint {
    std::string WindowClass;
    std::string Text;
    ScreenRect Rect;
};

class WaylandSession {
public:
    explicit WaylandSession(const WestonOptions& Options = {});
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    XSession& Screen() { return screen_; }
    // What a client of the compositor finds in its environment.
    std::vector<std::string> Environment() const;
    // Starts Tessivo tracing its hints, with the compositor named and DISPLAY
    // still naming the X server, as in a session that offers both; waits
    // until its main window is painted and still.
    void StartTessivo(StartOptions Options = {});
    // The main window's client area on the screen, in the screen's pixels.
    ScreenRect MainWindow() const { return main_; }
    int Scale() const { return scale_; }
    // A point of the main window, or of its frame, on the screen.
    int ScreenX(int X) const { return main_.X + X * scale_; }
    int ScreenY(int Y) const { return main_.Y + Y * scale_; }
    // Where a rectangle of the main window's frame stands on the screen.
    ScreenRect OnScreen(const ScreenRect& Rect) const;
    void RestOn(Point P);
    // Moves the pointer to an empty corner of the output.
    void MoveAway();
    // Waits until the output shows the main window and nothing else, as
    // when a dialog has gone; false when something else still shows.
    bool WaitForTheMainWindowAlone(std::chrono::milliseconds Within);
    // Waits until the output shows another window beside the main window,
    // as when a dialog opens; false when none came.
    bool WaitForAnotherWindow(std::chrono::milliseconds Within);
    // Starts another client of the compositor's, with a window of its own
    // that the shell makes active; it ends with the session.
    void StartAnotherClient();
    // Clicks a point of the main window, then moves the pointer away.
    void ClickOn(Point P);
    // The hint that shows at a point of the main window, the pointer coming
    // there from off the window, once the compositor shows it painted.
    std::optional<TracedHint> HintAt(Point P);
    // What the screen shows of a hint, once it shows it painted and still.
    Pixels Shown(const TracedHint& Hint);

    // The next hint the trace shows after those already read, or nothing
    // when none shows within the time.
    std::optional<TracedHint> WaitForShow(std::chrono::milliseconds Within);
    // Waits for the trace's next hide after those already read and returns
    // its reason.
    std::optional<std::string> WaitForHide(std::chrono::milliseconds Within);
    // Skips what the trace has told so far.
    void ForgetTrace();

private:
    // The groups of the first line from the unread part of the trace that
    // matches, read up to it.
    std::optional<std::vector<std::string>> WaitForTraceLine(const std::regex& Line, std::chrono::milliseconds Within);
    std::optional<ScreenRect> FindMainWindow();

    XSession screen_;
    std::string folder_;
    int scale_ = 1;
    int westonPid_ = -1;
    int otherClientPid_ = -1;
    ScreenRect main_;
    Rgb windowColour_;
    std::size_t traceRead_ = 0;
};
