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

    // The application's handling of an exception that must not reach the
    // window system, once control is back in the message loop (a second
    // report while one is pending adds nothing). The library comes here
    // only through CallFromEventLoop below.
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
// (an event filter, a window's event handler or paint, a signal, a timer, a
// queued call, a filter of the window system's own events): every such
// entry from Qt goes through here. No exception may pass back into Qt: its
// GUI and widget libraries are built without exception support, and one
// that crossed their code would skip its clean-up. This is the one place
// where the library reports an error: the code Handler runs catches an
// exception only to put its own state right, and lets it go on. What
// Handler lets out goes to the application's exception handling once
// control is back in the message loop, so that no box opens in the middle
// of the event's handling and a burst of failures makes one report.
template <class THandler>
void CallFromEventLoop(THandler&& Handler)
{
    try {
        Handler();
    } catch (const std::exception& Error) {
        TApplicationServices::Running().HandleExceptionLater(Error);
    }
}
