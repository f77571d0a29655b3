/*
 * Checks the IIR filter in its pass, shelf and DC blocker forms, both through the computed
 * magnitude response and through processed audio. The constructor fixes type and parameters,
 * prepareToPlay builds the coefficient sections for a sample rate, and both the response and the
 * audio path depend on those sections. The audio path is also compared with a plain
 * double-precision cascade that runs on the filter's own coefficients. The remaining tests cover
 * failed checks and prepare and release calls in unusual orders.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"

using KV::SignalProcessing::KvAudioProcessorIIRFilter;
using Type = KvAudioProcessorIIRFilter::FilterType;

namespace
{
// The filter multiplies its response into the array, so starting from 1.0 yields the bare
// magnitude. The filter must have been prepared, or the call throws.
double magnitudeAt(const KvAudioProcessorIIRFilter& filter, double sampleRate, double frequency)
{
    juce::Array<double> magnitudes{1.0};
    filter.processMagnitudes(sampleRate, {frequency}, magnitudes);
    return magnitudes[0];
}

// Steady-state gain of the left channel for a sine, measured over whole periods.
double measuredGain(KvAudioProcessorIIRFilter& filter, double frequency, double sampleRate, int samples, int tail)
{
    // The left channel is enough here, as both RMS values come from the same channel and the same
    // stretch of samples.
    auto buffer = KV::Test::makeSine(frequency, sampleRate, samples, 0.25f);
    const auto input = buffer;
    juce::MidiBuffer midi;
    filter.processBlock(buffer, midi);
    // Only the last tail samples count, so the filter's transient has died away. The tail should
    // hold whole periods, otherwise the RMS depends on the phase.
    return KV::Test::rms(buffer, 0, samples - tail, tail) / KV::Test::rms(input, 0, samples - tail, tail);
}
} // namespace

TEST(KvAudioProcessorIIRFilterTest, PassesHaveOneOverRootTwoPerSectionAtTheCorner)
{
    const double rate = 48000.0;
    for (const auto type : {Type::LowPass, Type::HighPass})
        for (int order = 1; order <= 4; ++order)
        {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(type) << " order " << order);
            KvAudioProcessorIIRFilter filter(type, 1200.0f, order);
            filter.prepareToPlay(rate, -1);
            // Each order adds one first-order section instead of designing one steeper filter.
            ASSERT_EQ(filter.getCoefficients().size(), static_cast<std::size_t>(order));
            // The sections share one corner and each contributes 0.7071 there, so order 2 gives
            // 0.5 and order 4 gives 0.25, not the -3 dB of a Butterworth design.
            const double expected = std::pow(std::sqrt(0.5), order);
            EXPECT_NEAR(magnitudeAt(filter, rate, 1200.0), expected, 1e-5);
            // The audio path: 1200 Hz has a period of 40 samples.
            EXPECT_NEAR(measuredGain(filter, 1200.0, rate, 48000, 24000), expected, 2e-4);
            filter.releaseResources();
        }
}

TEST(KvAudioProcessorIIRFilterTest, DCBlockerCornersFollowTheSampleRate)
{
    // H(z) = (1 - z^-1) / (1 - 0.9995 z^-1), whatever the frequency given.
    struct Case
    {
        double rate, frequency, db;
    };
    // The pole is fixed at 0.9995, so the corner moves with the rate: about 0.0005 * rate / (2
    // pi), which is 3.82 Hz at 48 kHz, 7.64 Hz at 96 kHz and 3.51 Hz at 44.1 kHz.
    const Case cases[] = {
        {48000.0, 3.82, -3.01}, {48000.0, 20.0, -0.153}, {48000.0, 1.0, -11.93}, {96000.0, 7.64, -3.01},
        {44100.0, 3.51, -3.01},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.frequency);
        KvAudioProcessorIIRFilter filter(Type::DCBlocker);
        filter.prepareToPlay(c.rate, -1);
        EXPECT_NEAR(KV::Test::toDecibels(magnitudeAt(filter, c.rate, c.frequency)), c.db, 0.02);
        filter.releaseResources();
    }
}

TEST(KvAudioProcessorIIRFilterTest, DCBlockerRemovesAConstant)
{
    KvAudioProcessorIIRFilter filter(Type::DCBlocker);
    filter.prepareToPlay(48000.0, -1);
    juce::AudioBuffer<float> buffer(2, 48000);
    juce::MidiBuffer midi;
    float previous = 1.0f;
    for (int block = 0; block < 4; ++block)
    {
        // Processing is in place, so the constant has to be written again before each block.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.5f, buffer.getNumSamples());
        filter.processBlock(buffer, midi);
        const float last = buffer.getSample(0, buffer.getNumSamples() - 1);
        // The strict compare also proves that state is kept between blocks: a filter that
        // restarted each time would end every block on the same value.
        EXPECT_LT(std::abs(last), std::abs(previous));
        previous = last;
    }
    // 0.9995^192000 of the step is far below single precision.
    EXPECT_LT(std::abs(previous), 1e-6f);
}

TEST(KvAudioProcessorIIRFilterTest, ShelvesApproachTheirGainFactor)
{
    const double rate = 48000.0;
    const float minus_six = std::pow(10.0f, -6.0f / 20.0f);
    struct Case
    {
        Type type;
        float frequency, gain;
        double probe;
        double expected;
        double tolerance;
    };
    // With a gain of 1 the shelf must be flat on both sides of its corner. With -6 dB the probe
    // lies far inside the shelf, 5 Hz for a 200 Hz low shelf and 22 kHz for a 2 kHz high shelf,
    // where the factor nears 0.501.
    const Case cases[] = {
        {Type::LowShelf, 200.0f, 1.0f, 1000.0, 1.0, 1e-5},   {Type::LowShelf, 200.0f, 1.0f, 20.0, 1.0, 1e-5},
        {Type::HighShelf, 5000.0f, 1.0f, 12000.0, 1.0, 1e-5}, {Type::LowShelf, 200.0f, minus_six, 5.0, 0.501, 0.005},
        {Type::HighShelf, 2000.0f, minus_six, 22000.0, 0.501, 0.005},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.type) << " at " << c.probe);
        // The float third argument together with a gain selects the shelf constructor, which takes
        // no order; the filter then reports order 1.
        KvAudioProcessorIIRFilter filter(c.type, c.frequency, 0.5f, c.gain);
        filter.prepareToPlay(rate, -1);
        EXPECT_EQ(filter.getOrder(), 1);
        EXPECT_NEAR(magnitudeAt(filter, rate, c.probe), c.expected, c.tolerance);
        filter.releaseResources();
    }
}

TEST(KvAudioProcessorIIRFilterTest, AudioPathMatchesANaiveDoubleReference)
{
    KvAudioProcessorIIRFilter filter(Type::HighPass, 300.0f, 3);
    filter.prepareToPlay(44100.0, 128);
    // The reference takes over the filter's own coefficients, so this test judges the processing
    // and not the filter design.
    std::vector<KV::Test::NaiveBiquad> left;
    for (const auto& section : filter.getCoefficients())
    {
        const auto* c = section.coefficients;
        left.push_back({c[0], c[1], c[2], c[3], c[4]});
    }
    // The copy has to be made before any step, because the reference sections carry state and each
    // channel needs its own.
    auto right = left;
    const auto noise = KV::Test::makeNoise(3000, 11);
    juce::AudioBuffer<float> buffer(2, 3000);
    buffer.copyFrom(0, 0, noise.data(), 3000, 0.8f);
    buffer.copyFrom(1, 0, noise.data(), 3000, -0.1f);
    const auto input = buffer;
    juce::MidiBuffer midi;
    // Blocks of changing length form one signal.
    for (int start = 0, length = 1; start < 3000; start += length, length = length * 3 + 1)
    {
        const int n = std::min(length, 3000 - start);
        juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, start, n);
        filter.processBlock(view, midi);
    }
    for (int i = 0; i < 3000; ++i)
    {
        double l = input.getSample(0, i);
        double r = input.getSample(1, i);
        // The sections run in series, each one taking the output of the one before.
        for (auto& s : left)
            l = s.step(l);
        for (auto& s : right)
            r = s.step(r);
        ASSERT_NEAR(buffer.getSample(0, i), l, 1e-6) << i;
        ASSERT_NEAR(buffer.getSample(1, i), r, 1e-6) << i;
    }
}

TEST(KvAudioProcessorIIRFilterTest, WrongConstructorTypesAreReportedAndKept)
{
    using KV::Test::failingCheck;
    KV::Test::KvRecordedAssertions assertions;
    auto low_pass_as_shelf = failingCheck("type == FilterType::LowShelf || type == FilterType::HighShelf",
                                          [] { return KvAudioProcessorIIRFilter(Type::LowPass, 1000.0f, 0.5f, 1.0f); });
    // The integer third argument picks the constructor with an order. The text given here is only
    // the beginning of the recorded one, which also allows both DC blocker types.
    failingCheck("type == FilterType::LowPass || type == FilterType::HighPass",
                 [] { KvAudioProcessorIIRFilter shelf_with_order(Type::LowShelf, 100.0f, 2); });
    const auto low_pass_default = failingCheck("type == FilterType::DCBlocker || type == FilterType::DCBlocker2",
                                               [] { return KvAudioProcessorIIRFilter(Type::LowPass); });
    // The full list is compared, so each constructor must report exactly once and in the order of
    // the calls above.
    EXPECT_EQ(assertions.texts(),
              (std::vector<std::string>{
                  "type == FilterType::LowShelf || type == FilterType::HighShelf",
                  "type == FilterType::LowPass || type == FilterType::HighPass || type == FilterType::DCBlocker || "
                  "type == FilterType::DCBlocker2",
                  "type == FilterType::DCBlocker || type == FilterType::DCBlocker2"}));
    // The mismatched filter stays usable: it keeps the low-pass type and builds a single section.
    low_pass_as_shelf.prepareToPlay(48000.0, -1);
    EXPECT_EQ(low_pass_as_shelf.getType(), Type::LowPass);
    EXPECT_EQ(low_pass_as_shelf.getCoefficients().size(), 1u);
    // The constructor without a frequency sets 12 Hz, even for a type that it reports.
    EXPECT_EQ(low_pass_default.getFrequency(), 12.0f);
}

TEST(KvAudioProcessorIIRFilterTest, MagnitudesBeforePrepareReportAndThrow)
{
    KV::Test::KvRecordedAssertions assertions;
    KvAudioProcessorIIRFilter filter(Type::HighPass, 100.0f, 2);
    juce::Array<double> magnitudes{1.0};
    KV::Test::failingCheck("m_order > 0 && sample_rate > 0 && m_coefficients.size() > 0", [&] {
        // The throw is caught inside the lambda so that it doesn't leave failingCheck. The order
        // is 2 and the rate positive, so the empty coefficient list is what fails the check.
        EXPECT_THROW(filter.processMagnitudes(48000.0, {100.0}, magnitudes), std::out_of_range);
    });
    EXPECT_TRUE(assertions.contains("m_order > 0 && sample_rate > 0 && m_coefficients.size() > 0"));
}

TEST(KvAudioProcessorIIRFilterTest, HigherOrderDCBlockerWarnsAndBuildsItsSections)
{
    KV::Test::KvRecordedAssertions assertions;
    KvAudioProcessorIIRFilter filter(Type::DCBlocker2, 20.0f, 2);
    // The warning comes from prepareToPlay, not from the constructor, and the sections are built
    // all the same.
    KV::Test::failingCheck("DCBlocker2 should not be used", [&] { filter.prepareToPlay(48000.0, -1); });
    EXPECT_TRUE(assertions.contains(
        "!\"DCBlocker2 should not be used. Higher order filters are not suitable for DC blocking.\""));
    ASSERT_EQ(filter.getCoefficients().size(), 2u);
    // A fourth-order Butterworth high pass: -3 dB at the corner, -24 dB per octave below.
    EXPECT_NEAR(magnitudeAt(filter, 48000.0, 20.0), std::sqrt(0.5), 1e-3);
    // 5 Hz lies two octaves below the corner, so 2 * 24 dB gives about -48 dB. Two sections reach
    // fourth order, so each is of second order, unlike those of the plain passes.
    EXPECT_NEAR(KV::Test::toDecibels(magnitudeAt(filter, 48000.0, 5.0)), -48.2, 0.2);
}

// There are no expectations here: the test passes if none of these call orders crashes. The last
// prepareToPlay has no matching release, which leaves the clean-up to the destructor.
TEST(KvAudioProcessorIIRFilterTest, BrokenLifecycleOrdersAreHarmless)
{
    KvAudioProcessorIIRFilter filter(Type::LowPass, 1000.0f, 2);
    filter.releaseResources(); // never prepared
    filter.prepareToPlay(48000.0, -1);
    filter.prepareToPlay(96000.0, -1); // prepared twice: the new set-up replaces the old
    filter.releaseResources();
    filter.releaseResources();
    filter.prepareToPlay(48000.0, -1);
    // destroyed while prepared
}
