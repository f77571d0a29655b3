/*
 * Checks a processor that high-passes the side signal (left minus right) and leaves the mid signal
 * as it is, so low frequencies end up mono. Sines in phase or in antiphase isolate mid and side,
 * and RMS ratios give the gain. Further tests cover the reported magnitude, which follows the
 * side's response, and the filter state that has to survive from one block to the next.
 */
#include <gtest/gtest.h>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "SignalProcessing/Processors/KvAudioProcessorElliptic.h"

using KV::SignalProcessing::KvAudioProcessorElliptic;

TEST(KvAudioProcessorEllipticTest, MonoPassesAndLowSideIsRemoved)
{
    const double rate = 48000.0;
    struct Case
    {
        double frequency;
        bool antiphase;
        double expected_db;
        double tolerance;
    };
    // First-order high pass of the side at 200 Hz: -20.04 dB at 20 Hz, -0.04 dB at 2 kHz.
    const Case cases[] = {{20.0, false, 0.0, 1e-4}, {20.0, true, -20.04, 0.05}, {2000.0, true, -0.04, 0.01}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.frequency << (c.antiphase ? " side" : " mid"));
        // A new instance per case keeps the filter state of one sine out of the next.
        KvAudioProcessorElliptic elliptic(200.0f);
        elliptic.prepareToPlay(rate, 4800);
        const int samples = 96000; // whole periods in the last second
        auto buffer = KV::Test::makeSine(c.frequency, rate, samples, 0.5f, c.antiphase);
        const auto input = buffer;
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += 4800)
        {
            // The view refers to the samples of the large buffer, so the 20 blocks of 4800 are
            // processed in place and the result can be measured as one signal.
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, start, 4800);
            elliptic.processBlock(view, midi);
        }
        for (int channel = 0; channel < 2; ++channel)
        {
            // The first second is left out so that the filter's start-up doesn't count; the second
            // one holds 20 periods at 20 Hz and 2000 at 2 kHz.
            const double gain = KV::Test::rms(buffer, channel, 48000, 48000) / KV::Test::rms(input, channel, 48000, 48000);
            EXPECT_NEAR(KV::Test::toDecibels(gain), c.expected_db, c.tolerance);
        }
        if (!c.antiphase) // mono comes out unchanged sample by sample
        {
            for (int i = 0; i < samples; ++i)
                ASSERT_NEAR(buffer.getSample(0, i), input.getSample(0, i), 1e-6f);
        }
    }
}

TEST(KvAudioProcessorEllipticTest, MagnitudeAtTheCornerIsOneOverRootTwo)
{
    KvAudioProcessorElliptic elliptic(150.0f);
    elliptic.prepareToPlay(44100.0, -1);
    // The second entry starts at 2.0 and must stay near 2.0, since 15 kHz is 100 times the corner
    // and the response there is multiplied in, not stored.
    juce::Array<double> magnitudes{1.0, 2.0};
    elliptic.processMagnitudes(44100.0, {150.0, 15000.0}, magnitudes);
    EXPECT_NEAR(magnitudes[0], std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(magnitudes[1], 2.0, 1e-3);
}

TEST(KvAudioProcessorEllipticTest, BlocksOfChangingLengthFormOneSignal)
{
    const auto noise = KV::Test::makeNoise(2000, 3);
    const auto other = KV::Test::makeNoise(2000, 4);
    juce::AudioBuffer<float> whole(2, 2000);
    whole.copyFrom(0, 0, noise.data(), 2000);
    whole.copyFrom(1, 0, other.data(), 2000);
    // This copy has to be taken before the one-block run overwrites its input.
    juce::AudioBuffer<float> pieces(whole);
    juce::MidiBuffer midi;

    KvAudioProcessorElliptic one(100.0f);
    one.prepareToPlay(48000.0, -1);
    one.processBlock(whole, midi);

    KvAudioProcessorElliptic many(100.0f);
    many.prepareToPlay(48000.0, 64);
    // Lengths run 7, 57, 107 and so on up to 407, then a last block of 137 samples. Most exceed
    // the 64 given to prepareToPlay.
    for (int start = 0, length = 7; start < 2000; start += length, length += 50)
    {
        // Each block its own buffer, so the work buffer must follow the length.
        const int n = std::min(length, 2000 - start);
        juce::AudioBuffer<float> block(2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom(c, 0, pieces, c, start, n);
        many.processBlock(block, midi);
        for (int c = 0; c < 2; ++c)
            pieces.copyFrom(c, start, block, c, 0, n);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(pieces.getSample(c, i), whole.getSample(c, i)) << c << " " << i;
}
