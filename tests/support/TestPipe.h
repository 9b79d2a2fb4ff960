// A pipe of the test's own, for the unit and the end-to-end tests, and the
// one way they read what a child process writes: what is tested writes to
// one end, and the test reads the other without waiting, when it chooses,
// or a line at a time as it comes, or closes it as a reader that went away
// does.
#pragma once

#include <chrono>
#include <string>

class TestPipe {
public:
    TestPipe();
    ~TestPipe();
    TestPipe(const TestPipe&) = delete;
    TestPipe& operator=(const TestPipe&) = delete;

    int WritingEnd() const { return ends_[1]; }
    // The writing end for a program that is told its number, such as
    // Xvfb's -displayfd: kept open across the exec. Called in the child
    // process, just before it executes the program.
    int WritingEndForProgram() const;
    // The pipe then holds no more than Bytes, a multiple of the page size.
    void Shrink(int Bytes) const;
    // Once a child process has the writing end, the test closes its own:
    // reading then comes to the end when the child's end closes.
    void CloseWritingEnd();
    void CloseReadingEnd();

    // What the pipe holds now.
    std::string Drain();
    // What the pipe holds, and what it brings until Told is in it, the
    // writing end has closed, or the time is up.
    std::string ReadUntil(const std::string& Told, std::chrono::milliseconds Within);
    // The next line, without its line end, once it has come whole; empty
    // when none has by the time, or the writing end has closed first.
    std::string ReadLine(std::chrono::milliseconds Within);

private:
    // Adds what the pipe holds now to what is still unread.
    void Take();
    // Takes what comes until the unread text holds Told, the writing end
    // has closed, or the time is up.
    void WaitFor(const std::string& Told, std::chrono::milliseconds Within);

    int ends_[2] = {-1, -1};
    std::string unread_;
    bool ended_ = false;
};
