/*
 * Checks the limits on track count and total audio for the sides of a project. Each case passes a
 * list of sides, given as track count and frame count, to verify and compares the code and text of
 * the error it raises. The audio limit is lowered for the test, so small numbers can reach it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Components/ProjectData/KvProjectCapacity.h"
#include "Components/ProjectData/Tracks/KvAudioLoadLimit.h"
#include "Source/Components/FileHandlers/KvFileHandlersTestSupport.h"

using KV::Data::KvAudioLoadLimit;
using KV::Data::KvProjectCapacity;

namespace
{
constexpr int TrackLimitExceeded = 154;
constexpr int AudioMemoryExceeded = 152;

struct KvProjectCapacityTest : ::testing::Test
{
    // Takes back the lowered limit even when a check fails, so that it does not carry over into
    // later tests.
    ~KvProjectCapacityTest() override { KvAudioLoadLimit::setLimitForTesting(-1); }
};

// A side holds at most 999 tracks; the audio of all sides together, at
// 8 bytes a stereo frame, at most the load limit (here 8000 bytes, 1000
// frames). The first side in order that does not fit is named.
TEST_F(KvProjectCapacityTest, TheFirstSideThatDoesNotFitIsNamed)
{
    KvAudioLoadLimit::setLimitForTesting(8000);
    struct Case
    {
        const char* what;
        KvProjectCapacity::Loads sides;
        int code;
        const char* values;
    };
    // The code -1 with empty text means that no error was raised. Audio adds up over the sides:
    // 600 + 401 frames are 8008 bytes, over the 8000 allowed, so side 2 is named. Both figures
    // round to 7.8 KiB.
    const std::vector<Case> cases{
        {"no side", {}, -1, ""},
        {"999 tracks and all the audio", {{999, 1000}}, -1, ""},
        {"1000 tracks", {{1000, 0}}, TrackLimitExceeded, "Side:1; Count:1000; Limit:999; "},
        {"the third side too full", {{1, 1}, {999, 1}, {1200, 1}}, TrackLimitExceeded,
         "Side:3; Count:1200; Limit:999; "},
        {"audio passes the limit on the second side", {{1, 600}, {1, 401}, {1, 0}}, AudioMemoryExceeded,
         "Side:2; Size:7.8 KiB; Limit:7.8 KiB; "},
        {"audio of side 1 before the tracks of side 2", {{1, 1001}, {1000, 0}}, AudioMemoryExceeded,
         "Side:1; Size:7.8 KiB; Limit:7.8 KiB; "},
        {"tracks of side 1 before the audio of side 2", {{1000, 0}, {1, 1001}}, TrackLimitExceeded,
         "Side:1; Count:1000; Limit:999; "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto raised = KV::Test::captureError([&] { KvProjectCapacity::verify(c.sides); });
        EXPECT_EQ(raised.code, c.code);
        EXPECT_EQ(raised.values, c.values);
    }
}
} // namespace
