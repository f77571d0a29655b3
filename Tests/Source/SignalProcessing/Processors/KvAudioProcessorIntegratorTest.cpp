/*
 * Checks a running-sum integrator whose output grows by weight * input per sample and whose very
 * first input is not counted. The weight is 6292.17 / sample rate, which gives unity gain near 1
 * kHz at every rate. The sum lives in the processor: it continues from block to block and returns
 * to zero only when prepareToPlay is called again. A magnitude response is not offered, and asking
 * for one is reported.
 */
#include <gtest/gtest.h>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "SignalProcessing/Processors/KvAudioProcessorIntegrator.h"

using KV::SignalProcessing::KvAudioProcessorIntegrator;

namespace
{
// The divisor equals 96000 / 6292.17, so the weight at 96 kHz is about 0.06554.
const double kWeightAt96k = 1.0 / 15.257051688269266;
}

TEST(KvAudioProcessorIntegratorTest, ConstantInputGrowsByTheWeightFromZero)
{
    KvAudioProcessorIntegrator integrator;
    integrator.prepareToPlay(96000.0, -1);
    EXPECT_FLOAT_EQ(integrator.getWeight(), static_cast<float>(kWeightAt96k));
    juce::AudioBuffer<float> buffer(2, 1000);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), c == 0 ? 1.0f : -2.0f, 1000);
    juce::MidiBuffer midi;
    integrator.processBlock(buffer, midi);
    // The weight is rounded to float first, so the reference grows by a single-precision step like
    // the processor's.
    const double w = static_cast<float>(kWeightAt96k);
    for (int i = 0; i < 1000; ++i)
    {
        // Output is 0 at i = 0, the weight at i = 1 and about 65.5 at i = 999, so nothing may clip
        // at 1. The tolerance grows with the value, since rounding errors add up along the sum.
        ASSERT_NEAR(buffer.getSample(0, i), i * w, 1e-6 * (1 + i * w)) << i;
        ASSERT_NEAR(buffer.getSample(1, i), -2.0 * i * w, 1e-6 * (1 + 2 * i * w)) << i;
    }
}

TEST(KvAudioProcessorIntegratorTest, TheSumContinuesAcrossBlocksUntilPreparedAgain)
{
    // Tracks of a side are separate blocks; a restart at each would step the groove wall.
    const auto noise = KV::Test::makeNoise(5000, 5);
    juce::AudioBuffer<float> whole(2, 5000);
    whole.copyFrom(0, 0, noise.data(), 5000);
    whole.copyFrom(1, 0, noise.data(), 5000, 0.5f);
    juce::AudioBuffer<float> pieces(whole);
    // Input is saved because both runs overwrite their buffers, and the reference below needs the
    // original samples.
    const auto input = whole;
    juce::MidiBuffer midi;

    KvAudioProcessorIntegrator one;
    one.prepareToPlay(48000.0, -1);
    one.processBlock(whole, midi);

    KvAudioProcessorIntegrator split;
    split.prepareToPlay(48000.0, -1);
    // The cuts hit the edge cases: a first block holding only the uncounted sample, then an empty
    // block that must not disturb the sum, then two long ones.
    for (const auto& [start, length] : {std::pair{0, 1}, {1, 0}, {1, 1999}, {2000, 3000}})
    {
        juce::AudioBuffer<float> view(pieces.getArrayOfWritePointers(), 2, start, length);
        split.processBlock(view, midi);
    }
    // Naive reference: first output 0, the first input never counted.
    const double w = one.getWeight();
    for (int c = 0; c < 2; ++c)
    {
        double sum = 0.0;
        for (int i = 0; i < 5000; ++i)
        {
            // Skipping sample 0 once for the whole signal, not once per block, is what tells a
            // continued sum from a restarted one.
            if (i > 0)
                sum += w * input.getSample(c, i);
            ASSERT_EQ(whole.getSample(c, i), pieces.getSample(c, i)) << i;
            ASSERT_NEAR(whole.getSample(c, i), sum, 1e-5) << i;
        }
    }

    // Prepared again: a fresh start at 0.
    split.prepareToPlay(48000.0, -1);
    juce::AudioBuffer<float> again(2, 2);
    again.clear();
    // The 5.0 must leave no trace: the first output is 0 and the second is the weight times 1.0. A
    // sum kept from the earlier blocks would show up in both.
    again.setSample(0, 0, 5.0f);
    again.setSample(0, 1, 1.0f);
    split.processBlock(again, midi);
    EXPECT_EQ(again.getSample(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(again.getSample(0, 1), static_cast<float>(w));
}

TEST(KvAudioProcessorIntegratorTest, GainIsUnityNearOneKilohertzAtEveryRate)
{
    // 6292.17 / (2 pi f) is 1 at about 1001.43 Hz.
    for (const double rate : {44100.0, 96000.0})
    {
        SCOPED_TRACE(rate);
        KvAudioProcessorIntegrator integrator;
        integrator.prepareToPlay(rate, -1);
        // One second of signal at either rate; the peaks are taken from its second half.
        const int samples = static_cast<int>(rate);
        auto buffer = KV::Test::makeSine(1001.43, rate, samples, 0.5f);
        juce::MidiBuffer midi;
        integrator.processBlock(buffer, midi);
        float peak_low = 0.0f, peak_high = 0.0f;
        for (int i = samples / 2; i < samples; ++i)
        {
            peak_low = std::min(peak_low, buffer.getSample(0, i));
            peak_high = std::max(peak_high, buffer.getSample(0, i));
        }
        // The integral of a sine sits on a constant offset; its swing is twice the amplitude.
        EXPECT_NEAR((peak_high - peak_low) / 2.0f, 0.5f, 0.005f);
    }
}

TEST(KvAudioProcessorIntegratorTest, HasNoMagnitudeResponse)
{
    KV::Test::KvRecordedAssertions assertions;
    KvAudioProcessorIntegrator integrator;
    integrator.prepareToPlay(48000.0, -1);
    juce::Array<double> magnitudes{1.0, 0.5};
    KV::Test::failingCheck("Not implemented yet.",
                           [&] { integrator.processMagnitudes(48000.0, {100.0, 200.0}, magnitudes); });
    // The array must come back untouched, so a caller that goes on after the report still has its
    // earlier product.
    EXPECT_EQ(magnitudes, (juce::Array<double>{1.0, 0.5}));
    EXPECT_EQ(assertions.texts(), std::vector<std::string>{"!\"Not implemented yet.\""});
}
