/*
 * Checks the RIAA playback filter (RIAAPost) and its inverse for recording (RIAAPre). The
 * magnitude response is compared with a reference table and with the rule that both filters
 * multiplied together give 1, and processed sines confirm that the audio path follows the same
 * curve. Filter state must carry over between blocks, so a split signal has to match an unsplit
 * one exactly. The last tests cover failed checks and repeated prepare and release calls.
 */
#include <gtest/gtest.h>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "SignalProcessing/Processors/KvAudioProcessorRIAAFilter.h"

using KV::SignalProcessing::KvAudioProcessorRIAAFilter;
using RiaaType = KvAudioProcessorRIAAFilter::FilterType;

namespace
{
// Playback response in dB, normalised to 1 kHz; the recording response is its negative.
struct ReferenceRow
{
    double sample_rate;
    // One value for each entry of kFrequencies, in the same order.
    double db[5];
    double post_gain;
    // Zero means that the table has no value for this rate, and the test then skips the compare.
    double pre_gain;
};
const double kFrequencies[5] = {20.0, 100.0, 1000.0, 10000.0, 20000.0};
const ReferenceRow kReference[] = {
    {44100.0, {19.15, 12.97, 0.0, -14.06, -19.50}, 0.1037, 9.641},
    {48000.0, {19.19, 13.01, 0.0, -14.02, -19.78}, 0.0959, 0.0},
    {96000.0, {19.43, 13.24, 0.0, -13.90, -19.92}, 0.0495, 20.20},
};

// Starts from 1.0 because the filter multiplies its response into the array it is given.
double magnitudeAt(const KvAudioProcessorRIAAFilter& filter, double sampleRate, double frequency)
{
    juce::Array<double> magnitudes{1.0};
    filter.processMagnitudes(sampleRate, {frequency}, magnitudes);
    return magnitudes[0];
}
} // namespace

TEST(KvAudioProcessorRIAAFilterTest, ResponseMatchesTheReferenceTableForBothTypes)
{
    for (const auto& row : kReference)
    {
        SCOPED_TRACE(row.sample_rate);
        KvAudioProcessorRIAAFilter post(RiaaType::RIAAPost);
        KvAudioProcessorRIAAFilter pre(RiaaType::RIAAPre);
        post.prepareToPlay(row.sample_rate, -1);
        pre.prepareToPlay(row.sample_rate, -1);
        for (int i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(kFrequencies[i]);
            EXPECT_NEAR(KV::Test::toDecibels(magnitudeAt(post, row.sample_rate, kFrequencies[i])), row.db[i], 0.01);
            // The recording curve mirrors the playback curve, so only the sign changes: at 96 kHz
            // and 100 Hz, +13.24 dB becomes -13.24 dB.
            EXPECT_NEAR(KV::Test::toDecibels(magnitudeAt(pre, row.sample_rate, kFrequencies[i])), -row.db[i], 0.01);
        }
        // The tolerance joins half a unit of the table's fourth decimal with 0.05 percent of the
        // value, about 0.0001 for 0.1037.
        EXPECT_NEAR(post.getGain(), row.post_gain, 0.00005 + row.post_gain * 0.0005);
        if (row.pre_gain > 0.0)
        {
            EXPECT_NEAR(pre.getGain(), row.pre_gain, 0.0006 * row.pre_gain);
        }
        post.releaseResources();
        pre.releaseResources();
    }
}

TEST(KvAudioProcessorRIAAFilterTest, PreTimesPostIsOneAndOneKilohertzIsZeroDecibels)
{
    for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0, 192000.0})
    {
        SCOPED_TRACE(rate);
        KvAudioProcessorRIAAFilter post(RiaaType::RIAAPost);
        KvAudioProcessorRIAAFilter pre(RiaaType::RIAAPre);
        post.prepareToPlay(rate, 512);
        pre.prepareToPlay(rate, 512);
        // This bound is far tighter than the 3.5e-4 used below. It holds only if the normalising
        // gain fits the rounded coefficients in use, so that their error cancels at 1 kHz.
        EXPECT_NEAR(magnitudeAt(post, rate, 1000.0), 1.0, 1e-12);
        EXPECT_NEAR(magnitudeAt(pre, rate, 1000.0), 1.0, 1e-12);
        // Geometric steps spread the probes evenly over the octaves and stay below half the sample
        // rate: 27 points at 44.1 kHz, from 5 Hz upwards.
        for (double f = 5.0; f < rate / 2; f *= 1.37)
        {
            juce::Array<double> frequencies{f};
            juce::Array<double> magnitudes{1.0};
            // Both calls work on the same array, so it ends up holding the product of the two
            // responses.
            post.processMagnitudes(rate, frequencies, magnitudes);
            pre.processMagnitudes(rate, frequencies, magnitudes);
            // Single-precision coefficients of two separately designed filters,
            // poles close to z = 1.
            EXPECT_NEAR(magnitudes[0], 1.0, 3.5e-4) << f; // 0.003 dB
        }
    }
}

TEST(KvAudioProcessorRIAAFilterTest, ProcessedSinesFollowTheResponse)
{
    const double rate = 96000.0;
    // The expected values are those of the 96 kHz row in the table above.
    for (const auto& [frequency, expected_db] : {std::pair{1000.0, 0.0}, {100.0, 13.24}, {10000.0, -13.90}})
    {
        SCOPED_TRACE(frequency);
        // Built anew for each frequency, so no state is left over from the sine before.
        KvAudioProcessorRIAAFilter post(RiaaType::RIAAPost);
        post.prepareToPlay(rate, -1);
        const int samples = 96000;
        auto buffer = KV::Test::makeSine(frequency, rate, samples, 0.05f);
        const auto input = buffer;
        juce::MidiBuffer midi;
        post.processBlock(buffer, midi);
        // The last half second holds whole periods of every test frequency.
        const int start = samples / 2;
        // Both channels are measured, which would show a channel that is skipped or that shares
        // its state with the other.
        for (int channel = 0; channel < 2; ++channel)
        {
            const double gain = KV::Test::rms(buffer, channel, start, samples / 2)
                                / KV::Test::rms(input, channel, start, samples / 2);
            EXPECT_NEAR(KV::Test::toDecibels(gain), expected_db, 0.02);
        }
        post.releaseResources();
    }
}

TEST(KvAudioProcessorRIAAFilterTest, SilenceStaysSilentAndTwoBlocksEqualOne)
{
    KvAudioProcessorRIAAFilter zeros(RiaaType::RIAAPre);
    zeros.prepareToPlay(48000.0, -1);
    juce::AudioBuffer<float> silence(2, 256);
    // The buffer's memory isn't cleared on construction, so the zeros have to be written
    // explicitly.
    silence.clear();
    juce::MidiBuffer midi;
    // Exact zeros are expected: with zero input and fresh state, the filter has nothing to add.
    zeros.processBlock(silence, midi);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(silence.getSample(0, i), 0.0f);

    const auto noise = KV::Test::makeNoise(1000, 7);
    juce::AudioBuffer<float> whole(2, 1000);
    for (int c = 0; c < 2; ++c)
        whole.copyFrom(c, 0, noise.data(), 1000, c == 0 ? 0.3f : -0.2f);
    juce::AudioBuffer<float> first(2, 377);
    juce::AudioBuffer<float> second(2, 623);
    for (int c = 0; c < 2; ++c)
    {
        // The pieces are cut out before the whole buffer is processed, since that overwrites it in
        // place.
        first.copyFrom(c, 0, whole, c, 0, 377);
        second.copyFrom(c, 0, whole, c, 377, 623);
    }
    KvAudioProcessorRIAAFilter one(RiaaType::RIAAPre);
    KvAudioProcessorRIAAFilter two(RiaaType::RIAAPre);
    one.prepareToPlay(48000.0, -1);
    two.prepareToPlay(48000.0, -1);
    one.processBlock(whole, midi);
    // The order matters: the second block relies on the state that the first one leaves behind.
    two.processBlock(first, midi);
    two.processBlock(second, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(whole.getSample(c, i), i < 377 ? first.getSample(c, i) : second.getSample(c, i - 377));
}

TEST(KvAudioProcessorRIAAFilterTest, ChecksItsTypeAndSampleRate)
{
    KV::Test::KvRecordedAssertions assertions;
    // The value 7 matches neither type. The constructor reports it but still yields an object,
    // which is used further down.
    auto unknown = KV::Test::failingCheck("type == FilterType::RIAAPre || type == FilterType::RIAAPost",
                                          [] { return KvAudioProcessorRIAAFilter(static_cast<RiaaType>(7)); });
    EXPECT_TRUE(assertions.contains("type == FilterType::RIAAPre || type == FilterType::RIAAPost"));

    KvAudioProcessorRIAAFilter post(RiaaType::RIAAPost);
    post.prepareToPlay(48000.0, -1);
    juce::Array<double> magnitudes{1.0};
    // The filter is prepared with a valid rate, so only the zero passed here can fail the check.
    KV::Test::failingCheck("sample_rate > 0", [&] { post.processMagnitudes(0.0, {1000.0}, magnitudes); });
    EXPECT_TRUE(assertions.contains("sample_rate > 0"));

    // An unknown type value gets the playback response.
    unknown.prepareToPlay(48000.0, -1);
    // Post was prepared at the same 48 kHz, so equal responses show that the unknown type falls
    // back to playback.
    EXPECT_NEAR(magnitudeAt(unknown, 48000.0, 100.0), magnitudeAt(post, 48000.0, 100.0), 1e-12);
}

TEST(KvAudioProcessorRIAAFilterTest, ReleasingTwiceOrDestroyingPreparedIsHarmless)
{
    {
        // The inner scope destroys this filter at once, which also covers the destructor of an
        // object that was never prepared.
        KvAudioProcessorRIAAFilter never_prepared(RiaaType::RIAAPre);
        never_prepared.releaseResources();
        never_prepared.releaseResources();
    }
    KvAudioProcessorRIAAFilter prepared(RiaaType::RIAAPre);
    prepared.prepareToPlay(44100.0, -1);
    prepared.prepareToPlay(44100.0, -1); // a second set-up replaces the first
    // Two set-ups are followed by two releases; the second release finds nothing left and must do
    // nothing.
    prepared.releaseResources();
    prepared.releaseResources();
    prepared.prepareToPlay(44100.0, -1);
    // destroyed while prepared: ASan reports any leak or double free
}
