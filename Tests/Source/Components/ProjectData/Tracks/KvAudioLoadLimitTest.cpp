#include <gtest/gtest.h>

#include <sys/sysinfo.h>

#include <cstdint>

#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"

using KV::Data::KvAudioLoadLimit;

namespace
{
// Restores the machine's figure whatever the test does.
struct KvAudioLoadLimitTest : ::testing::Test
{
    ~KvAudioLoadLimitTest() override { KvAudioLoadLimit::setLimitForTesting(-1); }
};

TEST_F(KvAudioLoadLimitTest, HalfOfTheMachinesMemory)
{
    struct sysinfo info
    {
    };
    ASSERT_EQ(::sysinfo(&info), 0);
    const std::int64_t memory = static_cast<std::int64_t>(info.totalram) * info.mem_unit;
    // The figure is taken in whole MiB.
    EXPECT_NEAR(static_cast<double>(KvAudioLoadLimit::getLimitBytes()), memory / 2.0, 1024.0 * 1024.0);
}

TEST_F(KvAudioLoadLimitTest, SidesAreRefusedOnceTheirAudioPassesTheLimit)
{
    // A stereo frame of 32-bit floats takes 8 bytes.
    KvAudioLoadLimit::setLimitForTesting(8000);
    struct Case
    {
        std::size_t side_index;
        std::int64_t frames;
        const char* refusal_begins; // nullptr: fits
    };
    const Case cases[] = {
        {0, 0, nullptr},
        {0, 1000, nullptr},
        {0, 1001, "Side 1: "},
        {2, 1001, "Side 3: "},
        {3, std::int64_t{4} * 2147483647, "Side 4: "},
    };
    for (const auto& c : cases)
    {
        const std::string refusal = KvAudioLoadLimit::check(c.side_index, c.frames);
        if (c.refusal_begins == nullptr)
            EXPECT_TRUE(refusal.empty()) << c.frames << ": " << refusal;
        else
            EXPECT_EQ(refusal.rfind(c.refusal_begins, 0), 0u) << c.frames << ": " << refusal;
    }
    EXPECT_EQ(KvAudioLoadLimit::check(3, std::int64_t{4} * 2147483647),
              "Side 4: the tracks up to this side hold 64.0 GiB of audio; a project may hold at most 0.0 GiB "
              "(half of this computer's memory).");
}
} // namespace
