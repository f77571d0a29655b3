/*
 * Checks which samples the limiter lets through and which it replaces with zero. Buffers are
 * filled by hand, sent through processBlock in place and read back, with exact comparison because
 * a passed sample must keep its value.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "SignalProcessing/Processors/KvAudioProcessorSafetyLimiter.h"

using KV::SignalProcessing::KvAudioProcessorSafetyLimiter;

TEST(KvAudioProcessorSafetyLimiterTest, SilencesSamplesAboveTheThresholdAndEveryNonFiniteValue)
{
    KvAudioProcessorSafetyLimiter limiter(4.0f);
    // The constructor takes decibels while getThreshold gives a linear amplitude: 4 dB is
    // 10^(4/20), about 1.5849.
    EXPECT_NEAR(limiter.getThreshold(), 1.5848932f, 1e-6f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float in, out;
    };
    // The limit itself passes: 1.5848932 is kept, while 1.59 becomes 0 instead of being clipped to
    // the threshold.
    const Case cases[] = {{1.5f, 1.5f}, {-1.58f, -1.58f}, {1.59f, 0.0f}, {-2.0f, 0.0f}, {0.0f, 0.0f},
                          {1.5848932f, 1.5848932f}, {inf, 0.0f}, {-inf, 0.0f}, {nan, 0.0f}};
    const int n = static_cast<int>(std::size(cases));
    juce::AudioBuffer<float> buffer(2, n);
    for (int i = 0; i < n; ++i)
    {
        buffer.setSample(0, i, cases[i].in);
        // The second channel carries the negated value, so both signs of a case are tested against
        // the magnitude.
        buffer.setSample(1, i, -cases[i].in);
    }
    juce::MidiBuffer midi;
    limiter.prepareToPlay(48000.0, -1);
    limiter.processBlock(buffer, midi);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(buffer.getSample(0, i), cases[i].out) << i;
        EXPECT_EQ(buffer.getSample(1, i), -cases[i].out) << i;
    }
}

TEST(KvAudioProcessorSafetyLimiterTest, AnInfiniteThresholdStillStopsInfinities)
{
    KvAudioProcessorSafetyLimiter limiter(std::numeric_limits<float>::infinity());
    juce::AudioBuffer<float> buffer(2, 2);
    buffer.setSample(0, 0, 1e30f);
    buffer.setSample(0, 1, std::numeric_limits<float>::infinity());
    buffer.setSample(1, 0, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample(1, 1, -3.0f);
    juce::MidiBuffer midi;
    limiter.processBlock(buffer, midi);
    // With no finite limit 1e30 passes. Infinity is not above an infinite threshold, so comparing
    // with the threshold alone would let it through.
    EXPECT_EQ(buffer.getSample(0, 0), 1e30f);
    EXPECT_EQ(buffer.getSample(0, 1), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 0), 0.0f);
    EXPECT_EQ(buffer.getSample(1, 1), -3.0f);
}
