/*
 * Checks that the gain processor turns decibels into a linear factor, 10^(dB / 20), and applies
 * the same factor to samples and to magnitudes.
 */
#include <gtest/gtest.h>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "SignalProcessing/Processors/KvAudioProcessorGain.h"

using KV::SignalProcessing::KvAudioProcessorGain;

TEST(KvAudioProcessorGainTest, ScalesByTheDecibelFactor)
{
    struct Case
    {
        float db;
        float factor;
    };
    const Case cases[] = {{0.0f, 1.0f}, {-6.0f, 0.50118721f}, {-24.0f, 0.06309573f}, {6.0f, 1.99526231f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.db);
        KvAudioProcessorGain gain(c.db);
        EXPECT_FLOAT_EQ(gain.getGain(), c.factor);
        gain.prepareToPlay(48000.0, -1);
        juce::AudioBuffer<float> buffer(2, 3);
        // The values include zero, both signs and full scale: at +6 dB, -1.0 has to become -1.995,
        // so the processor must not clip.
        const float values[2][3] = {{0.5f, -1.0f, 0.25f}, {0.0f, 0.125f, -0.75f}};
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3; ++i)
                buffer.setSample(ch, i, values[ch][i]);
        juce::MidiBuffer midi;
        gain.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(buffer.getSample(ch, i), values[ch][i] * c.factor);
    }
}

TEST(KvAudioProcessorGainTest, MagnitudesOfDifferentLengthAreReportedButAllScaled)
{
    // The recorder has to exist before the failing call so that the assertion text can be looked
    // up afterwards.
    KV::Test::KvRecordedAssertions assertions;
    KvAudioProcessorGain gain(-6.0f);
    // Three magnitudes meet a single frequency. A flat gain doesn't depend on the frequency, so
    // the mismatch is reported and 1, 2 and 4 are still all scaled, to 0.501, 1.002 and 2.005.
    juce::Array<double> magnitudes{1.0, 2.0, 4.0};
    KV::Test::failingCheck("frequencies.size() == magnitudes.size()",
                           [&] { gain.processMagnitudes(48000.0, {100.0}, magnitudes); });
    EXPECT_TRUE(assertions.contains("frequencies.size() == magnitudes.size()"));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(magnitudes[i], (1 << i) * 0.50118721, 1e-7);
}
