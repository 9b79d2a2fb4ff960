// Lines written to a stream that may never be read: a pipe nobody reads
// takes what it has room for and loses the rest without holding the writer
// up, and once read again it is told how many lines were lost; a line too
// long for one write is cut whole characters short of it.
#include "support/TestPipe.h"

#include "classlib/StandardError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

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

} // namespace
