// A pipe of the test's own, for the unit and the end-to-end tests: what is
// tested writes to one end, and the test reads the other without waiting,
// when it chooses, or closes it as a reader that went away does.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class TestPipe {
public:
    TestPipe()
    {
        if (pipe2(ends_, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    }
    ~TestPipe()
    {
        CloseReadingEnd();
        close(ends_[1]);
    }
    TestPipe(const TestPipe&) = delete;
    TestPipe& operator=(const TestPipe&) = delete;

    int WritingEnd() const { return ends_[1]; }
    // The pipe then holds no more than Bytes, a multiple of the page size.
    void Shrink(int Bytes) const { fcntl(ends_[1], F_SETPIPE_SZ, Bytes); }
    void CloseReadingEnd()
    {
        if (ends_[0] >= 0)
            close(ends_[0]);
        ends_[0] = -1;
    }

    // What the pipe holds now.
    std::string Drain() const
    {
        std::string text;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(ends_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(count));
        return text;
    }
    // What the pipe holds from now until Told is in it, or the time is up.
    std::string ReadUntil(const std::string& Told, std::chrono::milliseconds Within) const
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + Within;
        while (text.find(Told) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd reading{ends_[0], POLLIN, 0};
            poll(&reading, 1, 20);
            text += Drain();
        }
        return text;
    }

private:
    int ends_[2] = {-1, -1};
};
