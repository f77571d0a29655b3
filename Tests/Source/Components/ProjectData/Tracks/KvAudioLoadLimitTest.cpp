#include <gtest/gtest.h>

#include <sys/sysinfo.h>

#include <cstdint>
#include <string>

#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"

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

// The refusal is its own record, naming the side, the audio up to it and the
// limit; a stereo frame of 32-bit floats takes 8 bytes.
TEST_F(KvAudioLoadLimitTest, SidesAreRefusedOnceTheirAudioPassesTheLimit)
{
    KvAudioLoadLimit::setLimitForTesting(8000);
    struct Case
    {
        std::size_t side_index;
        std::int64_t frames;
        const char* values; // nullptr: fits
    };
    const Case cases[] = {
        {0, 0, nullptr},
        {0, 1000, nullptr},
        {0, 1001, "Side:1; Size:7.8 KiB; Limit:7.8 KiB; "},
        {2, 140000, "Side:3; Size:1.1 MiB; Limit:7.8 KiB; "},
        // 4 * (2^31 - 1) frames of 8 bytes: 64 GiB less 32 bytes.
        {3, std::int64_t{4} * 2147483647, "Side:4; Size:64.0 GiB; Limit:7.8 KiB; "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frames);
        std::string values;
        int code = -1;
        try
        {
            KvAudioLoadLimit::verify(c.side_index, c.frames);
        }
        catch (const KV::ErrorHandling::KvError& error)
        {
            ASSERT_NE(error.getErrorData(), nullptr);
            code = error.getErrorData()->getErrorCode();
            values = error.getErrorData()->getValuesText();
        }
        if (c.values == nullptr)
        {
            EXPECT_EQ(code, -1) << values;
            continue;
        }
        EXPECT_EQ(code, KV::ErrorHandling::ErrorCode::Project::AudioMemoryExceeded);
        EXPECT_EQ(values, c.values);
    }
}
} // namespace
