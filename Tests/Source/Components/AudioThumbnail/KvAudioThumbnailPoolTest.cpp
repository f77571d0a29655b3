#include "Components/AudioThumbnail/KvAudioThumbnailPool.h"
#include <juce_audio_utils/juce_audio_utils.h>

#include "Components/ProjectData/Sides/KvSide.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace KV::Waveform;

namespace
{
class KvAudioThumbnailPoolTest : public KV::Test::KvProjectDataTestFixture
{
protected:
    KvAudioThumbnailPool makePool(KvAudioThumbnailType kind, std::int32_t samples_per_millisecond,
                                  std::vector<std::int32_t>* requested = nullptr)
    {
        return KvAudioThumbnailPool(kind, samples_per_millisecond, [this, requested](std::int32_t samples) {
            ++m_made;
            if (requested != nullptr)
                requested->push_back(samples);
            return std::make_shared<juce::AudioThumbnail>(samples, m_formats, m_cache);
        });
    }

    juce::AudioFormatManager m_formats;
    juce::AudioThumbnailCache m_cache{2};
    int m_made = 0;
};

struct PoolCase
{
    KvAudioThumbnailType kind;
    std::int32_t samples_per_millisecond;
    std::int32_t expected;
};

// Plain kinds reduce a millisecond to one thumbnail sample, detailed kinds
// keep every sample; without a project rate the plain kinds still divide by 1.
TEST_F(KvAudioThumbnailPoolTest, SamplesPerThumbnailSample)
{
    const std::vector<PoolCase> cases{
        {KvAudioThumbnailType::Master, 44, 44},         {KvAudioThumbnailType::Preview, 48, 48},
        {KvAudioThumbnailType::DetailedMaster, 44, 1},  {KvAudioThumbnailType::DetailedPreview, 192, 1},
        {KvAudioThumbnailType::Master, 0, 1},           {KvAudioThumbnailType::Preview, 0, 1},
    };
    for (const auto& c : cases)
    {
        std::vector<std::int32_t> requested;
        auto pool = makePool(c.kind, c.samples_per_millisecond, &requested);
        EXPECT_EQ(pool.getSamplesPerThumbnailSample(), c.expected);
        const KV::Data::KvSide side;
        pool.getThumbnail(side);
        EXPECT_EQ(requested, (std::vector<std::int32_t>{c.expected}));
    }
}

// Each side keeps its own thumbnail with its data, made on first request and
// counted in the side's memory: two values of extremes (a byte each) per
// channel for every 44 samples of its 4400, and one more.
TEST_F(KvAudioThumbnailPoolTest, ThumbnailsPerSide)
{
    auto pool = makePool(KvAudioThumbnailType::Master, 44);
    KV::Data::KvSide first;
    first.addTrack(KV::Data::KvTrack("master", "Track", 0, 4400));
    const KV::Data::KvSide second;

    // Asking whether a side has data makes nothing.
    EXPECT_FALSE(pool.hasThumbnailData(first));
    EXPECT_EQ(m_made, 0);

    const auto made = pool.getThumbnail(first);
    EXPECT_EQ(pool.getThumbnail(first), made);
    EXPECT_EQ(first.getOverviews().find(static_cast<int>(KvAudioThumbnailType::Master)), made);
    EXPECT_NE(pool.getThumbnail(second), made);
    EXPECT_EQ(m_made, 2);
    EXPECT_EQ(first.getUsedMemorySize(), 2 * 2 * (1 + 4400 / 44));
    EXPECT_EQ(second.getUsedMemorySize(), 0);

    // Only a thumbnail made whole counts as data.
    EXPECT_FALSE(pool.hasThumbnailData(first));
    juce::AudioBuffer<float> block(2, 4400);
    block.clear();
    made->reset(2, 44100.0, 4400);
    made->addBlock(0, block, 0, 2200);
    EXPECT_FALSE(pool.hasThumbnailData(first));
    made->addBlock(2200, block, 2200, 2200);
    EXPECT_TRUE(pool.hasThumbnailData(first));
    EXPECT_FALSE(pool.hasThumbnailData(second));

    // A new thumbnail replaces the side's old one.
    const auto replaced = pool.createThumbnail(first);
    EXPECT_NE(replaced, made);
    EXPECT_EQ(pool.getThumbnail(first), replaced);
    EXPECT_FALSE(pool.hasThumbnailData(first));
}
} // namespace
