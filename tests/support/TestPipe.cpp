/*
 * Carries a child's output to the test through a pipe whose ends are marked -1 once closed. Take
 * moves whatever has arrived into unread_ and notes the end of the stream in ended_; WaitFor
 * repeats it until a text, the end or the time limit, and the reading calls hand out unread_ from
 * there. Text that ReadLine leaves stays for the next reading call.
 */
#include "support/TestPipe.h"

#include "support/WaitUntil.h"

#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

void CloseEnd(int& End)
{
    if (End >= 0)
        close(End);
    End = -1;
}

} // namespace

TestPipe::TestPipe()
{
    if (pipe2(ends_, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
}

TestPipe::~TestPipe()
{
    CloseReadingEnd();
    CloseWritingEnd();
}

int TestPipe::WritingEndForProgram() const
{
    fcntl(ends_[1], F_SETFD, 0);
    return ends_[1];
}

void TestPipe::Shrink(int Bytes) const
{
    fcntl(ends_[1], F_SETPIPE_SZ, Bytes);
}

void TestPipe::CloseWritingEnd()
{
    CloseEnd(ends_[1]);
}

void TestPipe::CloseReadingEnd()
{
    CloseEnd(ends_[0]);
}

std::string TestPipe::Drain()
{
    Take();
    return std::exchange(unread_, {});
}

std::string TestPipe::ReadUntil(const std::string& Told, std::chrono::milliseconds Within)
{
    WaitFor(Told, Within);
    return std::exchange(unread_, {});
}

std::string TestPipe::ReadLine(std::chrono::milliseconds Within)
{
    WaitFor("\n", Within);
    const std::size_t end = unread_.find('\n');
    if (end == std::string::npos)
        return {};
    std::string line = unread_.substr(0, end);
    unread_.erase(0, end + 1);
    return line;
}

void TestPipe::Take()
{
    char buffer[4096];
    ssize_t count = 0;
    // The reading end is non-blocking, so an empty pipe gives -1 and ends the loop, while 0 means
    // that no writing end is open any more.
    while ((count = read(ends_[0], buffer, sizeof buffer)) > 0)
        unread_.append(buffer, std::size_t(count));
    if (count == 0)
        ended_ = true;
}

void TestPipe::WaitFor(const std::string& Told, std::chrono::milliseconds Within)
{
    WaitUntil(
        Within,
        [&] {
            Take();
            return ended_ || unread_.find(Told) != std::string::npos;
        },
        [this] {
            pollfd reading{ends_[0], POLLIN, 0};
            poll(&reading, 1, 20);
        });
}
