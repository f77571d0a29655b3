#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <utility>
#include <vector>

#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Sides/KvSideOverviews.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"

using KV::Data::KvSide;
using KV::Data::KvSideOverviews;

namespace
{
class KvSideOverviewsTest : public KV::Test::KvProjectDataTestFixture
{
protected:
    std::shared_ptr<juce::AudioThumbnail> makeOverview() { return std::make_shared<juce::AudioThumbnail>(1, m_formats, m_cache); }

    juce::AudioFormatManager m_formats;
    juce::AudioThumbnailCache m_cache{1};
};

// An overview of the framework holds per channel a pair of one-byte extremes
// for each step of the source and one pair more: for a stereo source of
// 44100 samples, 4 x 1003 bytes a millisecond (44 samples) to a step, and
// 4 x 44101 a sample to a step.
TEST_F(KvSideOverviewsTest, AnOverviewTakesTwoBytesPerChannelAndStep)
{
    struct Case
    {
        std::int64_t samples;
        std::int32_t step;
        std::int64_t bytes;
    };
    const std::vector<Case> cases{
        {44100, 44, 4012}, {44100, 1, 176404}, {43, 44, 4}, {44, 44, 8}, {0, 44, 0}, {-5, 1, 0}, {10, 0, 44},
        // A 20-minute side at 96 kHz, a value per sample: 461 MB.
        {115200000, 1, 460800004},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvSideOverviews::getMemorySizeOf(c.samples, c.step), c.bytes) << c.samples << " / " << c.step;

    // The four of a side: master and preview, each per millisecond (48
    // samples at 48 kHz) and per sample.
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(48000.0));
    EXPECT_EQ(KvSideOverviews::getMemorySizeOfAll(48000, 96000), 4 * (1001 + 48001 + 2001 + 96001));
    EXPECT_EQ(KvSideOverviews::getMemorySizeOfAll(48000, 0), 4 * (1001 + 48001));
}

// The overviews a side keeps are current until their kind is marked stale:
// then they are no longer handed out nor counted, whichever side keeps them.
// A copy of a side keeps none; a side moved keeps its own.
TEST_F(KvSideOverviewsTest, KeptOverviewsAreCountedUntilStaleAndStayWithTheSideInMemory)
{
    KvSide first;
    KvSide second;
    const auto master = makeOverview();
    const auto preview = makeOverview();
    first.getOverviews().keep(0, master, 1000);
    first.getOverviews().keep(2, preview, 300);
    second.getOverviews().keep(0, makeOverview(), 50);
    EXPECT_EQ(first.getOverviews().find(0), master);
    EXPECT_EQ(first.getOverviews().find(1), nullptr);
    EXPECT_EQ(first.getUsedMemorySize(), 1300);
    EXPECT_EQ(second.getUsedMemorySize(), 50);

    const KvSide copy(first);
    EXPECT_EQ(copy.getOverviews().find(0), nullptr);
    EXPECT_EQ(copy.getUsedMemorySize(), 0);
    KvSide moved(std::move(first));
    EXPECT_EQ(moved.getOverviews().find(2), preview);
    EXPECT_EQ(moved.getUsedMemorySize(), 1300);

    KvSideOverviews::markStale(0);
    EXPECT_EQ(moved.getOverviews().find(0), nullptr);
    EXPECT_EQ(moved.getOverviews().find(2), preview);
    EXPECT_EQ(moved.getUsedMemorySize(), 300);
    EXPECT_EQ(second.getUsedMemorySize(), 0);
    // One kept after the kind went stale is current.
    moved.getOverviews().keep(0, master, 1000);
    EXPECT_EQ(moved.getOverviews().find(0), master);
    EXPECT_EQ(moved.getUsedMemorySize(), 1300);
}

// A side sent out of memory takes its overviews with it; a side shown needs
// room for the overviews it does not keep made.
TEST_F(KvSideOverviewsTest, ASideOutOfMemoryKeepsNoOverviews)
{
    ASSERT_TRUE(KV::Audio::KvSampleRateHandler::setSampleRate(44100.0));
    auto& project = buildProject({{4410}, {2205}});
    auto& side = project.getSideRef(0);
    const std::int64_t data = 4410 * 2 * 4;
    const std::int64_t overviews = 4 * ((1 + 4410 / 44) + (1 + 4410));
    EXPECT_EQ(side.getUsedMemorySize(), data);
    EXPECT_EQ(side.getMemorySizeToShow(), overviews);
    side.getOverviews().keep(0, makeOverview(), 404);
    EXPECT_EQ(side.getUsedMemorySize(), data + 404);
    EXPECT_EQ(side.getMemorySizeToShow(), overviews - 404);

    project.releaseSides({0}, m_handler.getFile("sides"));
    EXPECT_EQ(side.getOverviews().find(0), nullptr);
    EXPECT_EQ(side.getUsedMemorySize(), 0);
    EXPECT_EQ(side.getMemorySizeToShow(), data + overviews);
    EXPECT_EQ(project.getSideRefConst(1).getUsedMemorySize(), 2205 * 2 * 4);
}
} // namespace
