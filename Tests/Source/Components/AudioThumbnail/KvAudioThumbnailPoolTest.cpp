#include "Components/AudioThumbnail/KvAudioThumbnailPool.h"
#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

#include <vector>

using namespace KV::Waveform;

namespace
{
struct PoolCase
{
    KvAudioThumbnailType kind;
    std::int32_t samples_per_millisecond;
    std::int32_t expected;
};

// Plain kinds reduce a millisecond to one thumbnail sample, detailed kinds
// keep every sample; without a project rate the plain kinds still divide by 1.
TEST(KvAudioThumbnailPoolTest, SamplesPerThumbnailSample)
{
    const std::vector<PoolCase> cases{
        {KvAudioThumbnailType::Master, 44, 44},         {KvAudioThumbnailType::Preview, 48, 48},
        {KvAudioThumbnailType::DetailedMaster, 44, 1},  {KvAudioThumbnailType::DetailedPreview, 192, 1},
        {KvAudioThumbnailType::Master, 0, 1},           {KvAudioThumbnailType::Preview, 0, 1},
    };
    for (const auto& c : cases)
    {
        std::vector<std::int32_t> requested;
        juce::AudioFormatManager formats;
        juce::AudioThumbnailCache cache(2);
        KvAudioThumbnailPool pool(c.kind, c.samples_per_millisecond, [&](std::int32_t samples) {
            requested.push_back(samples);
            return std::make_shared<juce::AudioThumbnail>(samples, formats, cache);
        });
        EXPECT_EQ(pool.getSamplesPerThumbnailSample(), c.expected);
        pool.getThumbnail(0);
        EXPECT_EQ(requested, (std::vector<std::int32_t>{c.expected}));
    }
}

TEST(KvAudioThumbnailPoolTest, ThumbnailsPerSide)
{
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache(2);
    int made = 0;
    KvAudioThumbnailPool pool(KvAudioThumbnailType::DetailedMaster, 44, [&](std::int32_t samples) {
        ++made;
        return std::make_shared<juce::AudioThumbnail>(samples, formats, cache);
    });

    // Asking whether a side has data makes nothing.
    EXPECT_FALSE(pool.hasThumbnailData(1));
    EXPECT_EQ(made, 0);

    const auto first = pool.getThumbnail(1);
    EXPECT_EQ(pool.getThumbnail(1), first);
    EXPECT_NE(pool.getThumbnail(2), first);
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(pool.hasThumbnailData(1));

    juce::AudioBuffer<float> block(2, 10);
    block.clear();
    first->reset(2, 44100.0, 10);
    first->addBlock(0, block, 0, 10);
    EXPECT_TRUE(pool.hasThumbnailData(1));
    EXPECT_FALSE(pool.hasThumbnailData(2));

    // A new thumbnail replaces the side's old one.
    pool.createThumbnail(1);
    EXPECT_NE(pool.getThumbnail(1), first);
    EXPECT_FALSE(pool.hasThumbnailData(1));
}
} // namespace
