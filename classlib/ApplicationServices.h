// What the class library's parts below the application need of it, and how
// they reach it. Only the class library's own sources include this header:
// to the program, these calls are the application's own business.
#pragma once

#include <exception>
#include <string>

class TForm;

class TApplicationServices {
public:
    // The application's default handling of an exception that must not
    // reach the window system, at once or once control is back in the
    // message loop (a second report while one is pending adds nothing).
    virtual void HandleException(const std::exception& E) = 0;
    virtual void HandleExceptionLater(const std::exception& E) = 0;
    // What dialogs are captioned with and stand over.
    virtual std::string Title() const = 0;
    virtual TForm* MainForm() const = 0;

protected:
    ~TApplicationServices() = default;
};

// The services of the running application. The application installs them
// with the Qt application that it makes when it opens the window system,
// before any control or dialog can exist, and they go with it.
TApplicationServices& RunningApplication();
