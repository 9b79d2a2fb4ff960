// Errors and small helpers that every part of the class library uses.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The one base of every error the class library raises. Its message is what
// the application's default exception handling shows.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Message) : std::runtime_error(Message) {}
    std::string Message() const { return what(); }
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A stream that ends before the data its headers promise.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// A picture whose content is not a valid image of its format.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// Memory that cannot be had for what was asked of it.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// A form description that cannot be read; the message names the line and the name.
class EFormReadError : public Exception {
public:
    using Exception::Exception;
};

// The directory part of a path, up to and including its last separator.
std::string ExtractFilePath(const std::string& FileName);

// The file name of a path without its directory.
std::string ExtractFileName(const std::string& FileName);

// The file name of a path without its directory and its last extension.
std::string ExtractFileNameWithoutExtension(const std::string& FileName);

// The full path of the running executable, as the bytes the file system
// holds: a folder whose name is no valid UTF-8 is still the right folder.
// The kernel tells it through /proc; where /proc is not mounted, Started,
// the path the program was started by, tells it as ExecutableStartedAs does.
std::string RunningExecutable(const char* Started);

// The full path, with no link left in it, of the executable a program
// started as Started runs, taken as the shell took it: a bare name is the
// first executable of that name in a folder of PATH (an empty folder being
// the working one), any other path is taken from the working folder. Empty
// when no such file is found.
std::string ExecutableStartedAs(const std::string& Started);

// The message the default exception handling shows: a full stop is added
// when the message does not already end with one.
std::string MessageWithFullStop(const std::string& Message);

// Outside text (a file name, an argument, a server's words) made fit for one
// line of a terminal: control characters (C0, DEL and C1) and bytes that are
// no UTF-8 are written as escapes ("\n", "\t", "\x1b", "\xc2\x9b"), so that
// the text can neither break the line nor send the terminal a command.
std::string EscapeControlCharacters(std::string_view Text);
