// The owner of a file descriptor closes it exactly once: when it goes, when
// it is given another, and never after handing it on.
#include "classlib/FileDescriptor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// F_GETFD only reads the descriptor's flags, so asking changes nothing. It fails with -1 for a
// number that is not open, but it cannot tell which file stands behind an open one.
bool IsOpen(int Descriptor)
{
    return fcntl(Descriptor, F_GETFD) != -1;
}

// A pipe whose writing end the test hands to an owner: the reading end
// hears the moment the writing end is closed.
class WatchedPipe {
public:
    WatchedPipe()
    {
        int ends[2];
        // A hang-up is reported only once the last copy of the writing end is closed, so
        // close-on-exec keeps a started program from holding one.
        if (pipe2(ends, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        reading_ = ends[0];
        writing_ = ends[1];
    }
    // The writing end is left alone because it belongs to the owner under test. Closing it here as
    // well could hit another file that has since been given the same number.
    ~WatchedPipe() { close(reading_); }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    int WritingEnd() const { return writing_; }
    bool WritingEndClosed() const
    {
        pollfd hangUp{reading_, POLLIN, 0};
        // With a timeout of 0 poll answers at once: 0 while the quiet pipe is still open for
        // writing, 1 with POLLHUP after the close. POLLHUP is reported without being asked for.
        return poll(&hangUp, 1, 0) == 1 && (hangUp.revents & POLLHUP);
    }

private:
    int reading_ = -1;
    int writing_ = -1;
};

// Another descriptor, opened under Number, which an owner that closed
// Number already must leave alone.
class Stranger {
public:
    // dup2 would silently close whatever is open under Number, so a test makes a Stranger only
    // after the owner has closed it.
    explicit Stranger(int Number) : number_(dup2(STDIN_FILENO, Number)) {}
    ~Stranger() { close(number_); }
    Stranger(const Stranger&) = delete;
    Stranger& operator=(const Stranger&) = delete;

    bool StillOpen() const { return IsOpen(number_); }

private:
    int number_;
};

TEST(FileDescriptor, ClosesWhatItOwnsWhenItGoes)
{
    const WatchedPipe pipe;
    {
        const TFileDescriptor owner(pipe.WritingEnd());
        EXPECT_TRUE(owner.Valid());
        EXPECT_EQ(owner.Get(), pipe.WritingEnd());
        EXPECT_FALSE(pipe.WritingEndClosed());
    }
    EXPECT_TRUE(pipe.WritingEndClosed());
}

TEST(FileDescriptor, ANegativeDescriptorAsAFailedCallReturnsItLeavesTheOwnerEmpty)
{
    // Using -5 rather than -1 shows that the owner turns another negative number into its one
    // empty value.
    const TFileDescriptor failed(-5);
    EXPECT_FALSE(failed.Valid());
    EXPECT_EQ(failed.Get(), -1);
    EXPECT_FALSE(TFileDescriptor().Valid());
}

TEST(FileDescriptor, AMoveHandsTheDescriptorOnAndLeavesTheSourceEmptySoThatItIsClosedOnce)
{
    const WatchedPipe pipe;
    TFileDescriptor source(pipe.WritingEnd());
    {
        const TFileDescriptor moved(std::move(source));
        EXPECT_FALSE(source.Valid());
        EXPECT_EQ(source.Get(), -1);
        EXPECT_EQ(moved.Get(), pipe.WritingEnd());
    }
    EXPECT_TRUE(pipe.WritingEndClosed());
    const Stranger reused(pipe.WritingEnd());
    // If the source still held the old number, this assignment would close it, and with it the
    // stranger now living there.
    source = TFileDescriptor();
    EXPECT_TRUE(reused.StillOpen()) << "the emptied source closed the number again";
}

TEST(FileDescriptor, AMoveIntoAnOwnerClosesWhatItOwnedAndTakesTheOther)
{
    const WatchedPipe owned, given;
    TFileDescriptor owner(owned.WritingEnd());
    TFileDescriptor giver(given.WritingEnd());
    owner = std::move(giver);
    EXPECT_TRUE(owned.WritingEndClosed());
    EXPECT_FALSE(given.WritingEndClosed());
    EXPECT_EQ(owner.Get(), given.WritingEnd());
    EXPECT_FALSE(giver.Valid());
    // Closing the old descriptor before taking the new one would lose it here, where both are the
    // same.
    owner = std::move(owner);
    EXPECT_FALSE(given.WritingEndClosed()) << "moved into itself, it keeps its descriptor";
    EXPECT_EQ(owner.Get(), given.WritingEnd());
}

TEST(FileDescriptor, ResetClosesTheOldDescriptorAndTakesTheNewOne)
{
    const WatchedPipe first, second;
    TFileDescriptor owner(first.WritingEnd());
    owner.Reset(second.WritingEnd());
    EXPECT_TRUE(first.WritingEndClosed());
    EXPECT_FALSE(second.WritingEndClosed());
    EXPECT_EQ(owner.Get(), second.WritingEnd());
    owner.Reset();
    EXPECT_TRUE(second.WritingEndClosed());
    EXPECT_FALSE(owner.Valid());
}

TEST(FileDescriptor, ReleaseHandsTheDescriptorOverUnclosed)
{
    const WatchedPipe pipe;
    int released = -1;
    {
        TFileDescriptor owner(pipe.WritingEnd());
        released = owner.Release();
        EXPECT_FALSE(owner.Valid());
    }
    EXPECT_EQ(released, pipe.WritingEnd());
    EXPECT_FALSE(pipe.WritingEndClosed());
    // After Release the caller must close the descriptor, as the emptied owner no longer does.
    close(released);
    EXPECT_TRUE(pipe.WritingEndClosed());
}

} // namespace
