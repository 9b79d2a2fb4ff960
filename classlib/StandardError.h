// The standard error stream as the program writes to it, the one route of
// every line it writes there. Qt's messages, the trace of hints among them,
// go line by line, never waiting for a reader. A pipe nobody reads, a
// reader that went away or a full disk neither holds up nor ends the
// program: a line the stream cannot take at once is lost, and the next line
// it takes is preceded by one that says how many were lost. The descriptor
// is shared with other processes (the terminal, the shell's pipe), so its
// flags stay as they are: each line goes in one write of at most PIPE_BUF
// bytes, made only when the stream has room for it. The program's own
// lines, said before its window exists or last before it ends, wait for
// the stream instead.
#pragma once

#include <mutex>
#include <string_view>

// Lines written to one descriptor, each whole or not at all. Any thread
// may write: Qt's threads report through the same stream.
class TLineWriter {
public:
    explicit TLineWriter(int Descriptor) : descriptor_(Descriptor) {}
    TLineWriter(const TLineWriter&) = delete;
    TLineWriter& operator=(const TLineWriter&) = delete;

    // Writes Line and a line end; a line longer than one write holds is
    // cut there.
    void WriteLine(std::string_view Line);
    // Writes Text, whole lines with their line ends, all of it, waiting
    // for the stream as long as it needs, however its flags are set: a line
    // the program says before its window exists or last before it ends has
    // no later chance, and waiting beats losing it. Only a stream that fails
    // (a reader gone, a full disk) loses it.
    void WriteWaiting(std::string_view Text);

private:
    bool WriteAtOnce(std::string_view Line) const;
    bool WriteAll(std::string_view Text) const;

    const int descriptor_;
    std::mutex lock_;
    long long lost_ = 0;
};

// Writes Line to the process's standard error stream, never waiting.
void WriteStandardErrorLine(std::string_view Line);

// Writes Text, whole lines, to the process's standard error stream,
// waiting for it as long as it needs.
void WriteStandardErrorWaiting(std::string_view Text);

// From here on, Qt's messages, the trace of hints among them, go to the
// standard error stream as lines, and a write to a pipe whose reader has
// gone fails instead of ending the program with SIGPIPE.
void RouteMessagesToStandardError();
