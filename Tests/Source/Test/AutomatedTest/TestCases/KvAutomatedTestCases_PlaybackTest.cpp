#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Playback.h"

#include <gtest/gtest.h>

#include <vector>

using KV::Test::AutomatedTest::KvAutomatedTestCases_Playback;

TEST(KvAutomatedTestCasesPlaybackTest, PlayheadPositionsOfASideOf44100Samples)
{
    const auto positions = KvAutomatedTestCases_Playback::getPlayheadPositions(44100.0);
    ASSERT_EQ(positions.size(), 99u);

    // The side's end, then its half, third, quarter ...
    const int first[] = {44100, 22050, 14700, 11025, 8820, 7350, 6300};
    for (std::size_t k = 0; k < std::size(first); ++k)
        EXPECT_EQ(positions[k], first[k]) << "position " << k;
    // ... down to 44100 / 98 and 44100 / 99 = 445.45.
    EXPECT_EQ(positions[97], 450);
    EXPECT_EQ(positions[98], 445);
}

TEST(KvAutomatedTestCasesPlaybackTest, PlayheadPositionsAreTheCountOverOneToNinetyNine)
{
    struct Case
    {
        int sample_count;
    };
    // An empty side, a side shorter than the divisors, odd and even counts,
    // and a side near the largest count a side holds.
    const Case cases[] = {{0}, {1}, {7}, {98}, {99}, {44100}, {48000 * 60 * 25}, {2147483647}};
    for (const auto& c : cases)
    {
        const auto positions = KvAutomatedTestCases_Playback::getPlayheadPositions(static_cast<double>(c.sample_count));
        ASSERT_EQ(positions.size(), 99u) << c.sample_count;
        // For whole counts the truncated quotient is the integer quotient.
        for (int i = 1; i <= 99; ++i)
            EXPECT_EQ(positions[i - 1], static_cast<long long>(c.sample_count) / i) << c.sample_count << " / " << i;
    }
}

TEST(KvAutomatedTestCasesPlaybackTest, AnEmptySideGetsPositionZeroThroughout)
{
    EXPECT_EQ(KvAutomatedTestCases_Playback::getPlayheadPositions(0.0), std::vector<int>(99, 0));
}
