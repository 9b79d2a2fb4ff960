// What the class library's parts below the application need of it, and
// where they find it: the application installs itself here as it starts and
// takes itself away as it goes, so that controls, hint windows and dialogs
// reach it without knowing the application above them.
#pragma once

#include <exception>
#include <string>

class TForm;

class TApplicationServices {
public:
    TApplicationServices(const TApplicationServices&) = delete;
    TApplicationServices& operator=(const TApplicationServices&) = delete;

    // The application's default handling of an exception that must not
    // reach the window system, at once or once control is back in the
    // message loop (a second report while one is pending adds nothing).
    virtual void HandleException(const std::exception& E) = 0;
    virtual void HandleExceptionLater(const std::exception& E) = 0;
    // What dialogs are captioned with and stand over.
    virtual std::string Title() const = 0;
    virtual TForm* MainForm() const = 0;

    // The services of the running application. A control, hint window or
    // dialog exists only on the window system that the application opens,
    // so an application is always running when they ask; asked without one,
    // it raises Exception.
    static TApplicationServices& Running();

protected:
    // The application is running from its construction to its destruction.
    TApplicationServices() { running_ = this; }
    ~TApplicationServices();

private:
    static TApplicationServices* running_;
};

// Runs Handler, code of the class library that Qt's event dispatch calls
// (an event filter, a window's event handler, a timer, a queued call, a
// filter of the window system's own events). No exception may pass back into Qt: its GUI and widget
// libraries are built without exception support, and one that crossed their
// code would skip its clean-up. What Handler lets out goes to the application's
// exception handling once control is back in the message loop, so that no
// box opens in the middle of the event's handling and a burst of failures
// makes one report.
template <class THandler>
void CallFromEventLoop(THandler&& Handler)
{
    try {
        Handler();
    } catch (const std::exception& Error) {
        TApplicationServices::Running().HandleExceptionLater(Error);
    }
}
