// Lines written to a stream that may never be read: a pipe nobody reads
// takes what it has room for and loses the rest without holding the writer
// up, and once read again it is told how many lines were lost; a line too
// long for one write is cut whole characters short of it. The lines said
// before the window exists or last wait for the stream instead, however its
// flags are set, until it takes them or fails.
#include "support/TestPipe.h"

#include "classlib/StandardError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <future>
#include <string>

#include <fcntl.h>

namespace {

TEST(StandardError, APipeNobodyReadsLosesWholeLinesAndIsToldHowManyOnceItIsRead)
{
    TestPipe pipe;
    TLineWriter writer(pipe.WritingEnd());
    const std::string line(99, 'x');
    // Far more than a pipe holds: a writer that waited for room would never
    // come back from here.
    constexpr long long written = 5000;
    for (long long count = 0; count < written; ++count)
        writer.WriteLine(line);
    const std::string held = pipe.Drain();
    ASSERT_FALSE(held.empty());
    const long long kept = std::count(held.begin(), held.end(), '\n');
    EXPECT_EQ(held, [&] {
        std::string whole;
        for (long long count = 0; count < kept; ++count)
            whole += line + '\n';
        return whole;
    }()) << "whole lines only";
    ASSERT_LT(kept, written);

    writer.WriteLine("after");
    EXPECT_EQ(pipe.Drain(),
        "(" + std::to_string(written - kept) + " lines lost here: the stream had no room)\nafter\n");
    writer.WriteLine("next");
    EXPECT_EQ(pipe.Drain(), "next\n") << "the count starts again";
}

TEST(StandardError, ALineLongerThanOneWriteIsCutBeforeTheCharacterThatWouldNotFit)
{
    TestPipe pipe;
    TLineWriter writer(pipe.WritingEnd());
    std::string accented;
    for (int count = 0; count < PIPE_BUF; ++count)
        accented += "\u00e8";
    writer.WriteLine("a" + accented);
    const std::string cut = pipe.Drain();
    // "a", then as many two-byte letters as fit before the line end.
    EXPECT_EQ(cut, "a" + accented.substr(0, PIPE_BUF - 2) + "\n");
    writer.WriteLine(std::string(PIPE_BUF - 1, 'x'));
    EXPECT_EQ(pipe.Drain(), std::string(PIPE_BUF - 1, 'x') + "\n") << "one byte short of the limit is whole";
}

// A pipe of one page that a writer has filled with lines of its own and
// lost some of, written through a descriptor that never waits.
class FullPipe : public ::testing::Test {
protected:
    FullPipe()
    {
        pipe_.Shrink(4096);
        fcntl(pipe_.WritingEnd(), F_SETFL, fcntl(pipe_.WritingEnd(), F_GETFL) | O_NONBLOCK);
        for (int count = 0; count < 100; ++count)
            writer_.WriteLine(std::string(99, 'x'));
    }

    TestPipe pipe_;
    TLineWriter writer_{pipe_.WritingEnd()};
};

TEST_F(FullPipe, AWaitingWriteWaitsForRoomAndTellsTheLinesLostBeforeIt)
{
    // More than the pipe holds at once, so that it goes in several writes.
    const std::string last = std::string(6000, 'y') + "\nCannot write to the standard output: Bad file descriptor.\n";
    std::future<void> waiting = std::async(std::launch::async, [&] { writer_.WriteWaiting(last); });
    const std::string held = pipe_.ReadUntil(last, std::chrono::seconds(10));
    waiting.get();
    const std::size_t kept = held.find('(');
    ASSERT_NE(kept, std::string::npos) << held.substr(0, 200);
    const long long keptLines = std::count(held.begin(), held.begin() + std::ptrdiff_t(kept), '\n');
    EXPECT_EQ(held.substr(kept),
        "(" + std::to_string(100 - keptLines) + " lines lost here: the stream had no room)\n" + last);
}

TEST_F(FullPipe, AWaitingWriteComesBackWhenTheReaderGoesAway)
{
    std::future<void> waiting = std::async(std::launch::async, [&] { writer_.WriteWaiting("Tessivo: last words.\n"); });
    pipe_.CloseReadingEnd();
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

} // namespace
