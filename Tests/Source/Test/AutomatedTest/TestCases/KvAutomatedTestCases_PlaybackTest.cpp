#include "Source/Test/AutomatedTest/TestCases/KvTestCasesApplication.h"

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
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

// ---- The cases on the application in-process ----

using KvAutomatedTestCasesPlaybackRun = KV::Test::KvTestCasesApplication;

TEST_F(KvAutomatedTestCasesPlaybackRun, ThePlayheadEndsOnTheFirstSideAtItsCountOverNinetyNine)
{
    const auto files = toneSet({"a.wav", "b.wav"}, 4410);
    KvAutomatedTestCases_Playback cases;

    // What the playhead test leaves, read before the new project that ends it.
    struct Seen
    {
        int side = -1;
        int position = -1;
    };
    std::vector<Seen> seen;
    m_executor->setBeforeCommandHook([&seen] {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessRead, KV_SOURCE_LOCATION);
        seen.push_back({lock.getAccess().getCurrentSideIndex(), controller()->getPlayheadPosition()});
    });
    ASSERT_EQ(runOnTestThread([&] { cases.testPlayhead(files); }), 0);

    // New project, add, side, add, then the new project after the walk.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.back().side, 0);
    // Each side holds both files: 8820 samples; the last position is 8820 / 99.
    EXPECT_EQ(seen.back().position, 89);
}

TEST_F(KvAutomatedTestCasesPlaybackRun, PlaybackRunsMutedOnTheNullDeviceAndUnmutesAtItsEnd)
{
    const auto files = toneSet({"a.wav"}, 44100);
    KvAutomatedTestCases_Playback cases;
    ASSERT_FALSE(controller()->isMuted());

    // Whether the output played unmuted before each command.
    std::vector<bool> loud;
    m_executor->setBeforeCommandHook(
        [&loud] { loud.push_back(controller()->isPlaying() && !controller()->isMuted()); });
    ASSERT_EQ(runOnTestThread([&] { cases.testPlayback(files); }, std::chrono::seconds(800)), 0);
    // The new projects before and after the body, around its 15 new-project,
    // add, generate and save commands (2 + 4 x 2 + 5) and its 48 toggles.
    ASSERT_EQ(loud.size(), 2u + 15u + 48u);
    EXPECT_EQ(std::count(loud.begin() + 1, loud.end() - 1, true), 0);
    EXPECT_FALSE(controller()->isMuted());
}

TEST_F(KvAutomatedTestCasesPlaybackRun, AFailedCommandLeavesTheOutputUnmuted)
{
    const auto files = toneSet({"a.wav"}, 4410);
    KvAutomatedTestCases_Playback cases;

    // The third command of the test body fails, while the output is muted.
    int commands = 0;
    bool muted_at_failure = false;
    m_executor->setBeforeCommandHook([&] {
        if (++commands == 4)
        {
            muted_at_failure = controller()->isMuted();
            throw std::runtime_error("command failed");
        }
    });
    EXPECT_NE(runOnTestThread([&] { cases.testPlayback(files); }), 0);
    EXPECT_TRUE(muted_at_failure);
    EXPECT_FALSE(controller()->isMuted());
}
