/*
 * Checks the test signal generator by comparing its output, sample by sample, with values computed
 * from formulas, and by watching which sample rate it gives the device. Most tests pull blocks
 * straight from the generator while the Null device is paused, so the phase advances by exactly
 * the samples requested. The last two tests let the device run freely, to check that a failed
 * construction leaves nothing behind and that effects can be replaced during rendering.
 */
#include "Components/AudioController/KvAudioGenerator.h"

#include "Source/Components/AudioController/KvAudioTestEnvironment.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using KV::Audio::KvAudioGenerator;
using KV::Data::KvGeneratorMode;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

namespace
{
class KvAudioGeneratorTest : public KV::Test::KvAudioTestEnvironment
{
protected:
    // Renders one stereo block by a direct call. The buffer starts at 9.0, far outside any
    // expected output, so a sample the generator fails to write shows up in the checks.
    juce::AudioBuffer<float> renderGenerator(KvAudioGenerator& generator, int samples)
    {
        juce::AudioBuffer<float> buffer(2, samples);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 9.0f, samples);
        generator.getNextAudioBlock(juce::AudioSourceChannelInfo(&buffer, 0, samples));
        return buffer;
    }

    template <class Item, class Value>
    static void set(Item& item, Value value)
    {
        // Must hold as well when the value equals the current one, as with the 1000 Hz and -3 dB
        // of the sine cases, which other tests rely on as defaults. A failed assertion returns
        // from this helper only; the calling test goes on.
        ASSERT_TRUE(item.set(value, ChangeOptions::SendNotification, ChangeSource::Setter));
    }
};

TEST_F(KvAudioGeneratorTest, NewGeneratorIsSilentAndRunsTheDeviceAt48k)
{
    // Starts from another rate, so that the 48 kHz below can only come from constructing the
    // generator.
    ASSERT_TRUE(m_device_handler->setDeviceSampleRate(44100.0, false));
    KvAudioGenerator generator;
    EXPECT_EQ(m_device_handler->getDeviceSampleRate(), 48000.0);
    EXPECT_EQ(generator.m_mode.get(), KvGeneratorMode::Off);
    EXPECT_EQ(renderGenerator(generator, 256).getMagnitude(0, 256), 0.0f);
}

// Sine against the formula sin(2π f k / fs + φ) · 10^(dB/20), per channel.
TEST_F(KvAudioGeneratorTest, SineFollowsTheFormula)
{
    struct Case
    {
        std::string name;
        double frequency[2];
        double phase_degrees[2];
        double level_db[2];
    };
    // Index 0 is the left channel and 1 the right. With a phase of 90 degrees the right channel
    // starts at its peak, about 0.708 at -3 dB, while the left starts at 0, so swapped channels or
    // a shared phase would be noticed.
    const std::vector<Case> cases{
        {"1 kHz, -3 dB, phase 0", {1000.0, 1000.0}, {0.0, 0.0}, {-3.0, -3.0}},
        {"right channel a cosine", {1000.0, 1000.0}, {0.0, 90.0}, {-3.0, -3.0}},
        {"-60 dB and other frequencies", {440.0, 12345.0}, {45.0, 270.0}, {-60.0, 0.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new generator for each case, because the formula counts k from a phase that has not
        // advanced yet.
        KvAudioGenerator generator;
        set(generator.m_mode, KvGeneratorMode::Sine);
        set(generator.m_frequency_left, units::frequency::hertz_t(c.frequency[0]));
        set(generator.m_frequency_right, units::frequency::hertz_t(c.frequency[1]));
        set(generator.m_phase_left, units::angle::degree_t(c.phase_degrees[0]));
        set(generator.m_phase_right, units::angle::degree_t(c.phase_degrees[1]));
        set(generator.m_level_left, units::KV::level::pseudo_dB_t(c.level_db[0]));
        set(generator.m_level_right, units::KV::level::pseudo_dB_t(c.level_db[1]));
        // Two blocks: the phase runs on across blocks.
        const auto first = renderGenerator(generator, 300);
        // At 1 kHz, 300 samples are 6.25 cycles. The second block therefore starts a quarter cycle
        // in, at the peak, and a phase restarted per block would give 0 there.
        const auto second = renderGenerator(generator, 300);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double gain = std::pow(10.0, c.level_db[ch] / 20.0);
            for (int k = 0; k < 600; ++k)
            {
                const double expected =
                    std::sin(2.0 * M_PI * c.frequency[ch] * k / 48000.0 + c.phase_degrees[ch] * M_PI / 180.0) * gain;
                const float got = k < 300 ? first.getSample(ch, k) : second.getSample(ch, k - 300);
                // Asserts rather than expects, so a wrong signal stops at its first bad sample
                // instead of reporting hundreds.
                ASSERT_NEAR(got, expected, 1e-6) << "channel " << ch << " sample " << k;
            }
        }
    }
    // Pure arithmetic without the generator: a factor of 0.05 stands for the division by 20, and
    // -3 dB is a gain of about 0.708.
    EXPECT_NEAR(std::pow(10.0, -3.0 * 0.05), 0.7079457843841379, 1e-15);
}

// A frequency change continues from the current phase; a zero-sample block
// changes nothing.
TEST_F(KvAudioGeneratorTest, FrequencyChangeIsPhaseContinuous)
{
    KvAudioGenerator generator;
    set(generator.m_mode, KvGeneratorMode::Sine);
    set(generator.m_level_left, units::KV::level::pseudo_dB_t(0.0));
    renderGenerator(generator, 100);
    // If the empty block moved the phase or reset it, the comparison below would be off from its
    // first sample.
    renderGenerator(generator, 0);
    set(generator.m_frequency_left, units::frequency::hertz_t(500.0));
    const auto out = renderGenerator(generator, 100);
    // No frequency was set before the first block, so it ran at the default of 1000 Hz. 100
    // samples are 2.083 cycles, which leaves the phase 30 degrees into a cycle: the next block
    // must start at 0.5, where a restarted phase would give 0.
    const double phase_after_first = 2.0 * M_PI * 1000.0 * 100 / 48000.0;
    for (int k = 0; k < 100; ++k)
        ASSERT_NEAR(out.getSample(0, k), std::sin(phase_after_first + 2.0 * M_PI * 500.0 * k / 48000.0), 1e-6) << k;
}

TEST_F(KvAudioGeneratorTest, SampleRateChangeRecomputesAndRunsTheDevice)
{
    KvAudioGenerator generator;
    set(generator.m_mode, KvGeneratorMode::Sine);
    set(generator.m_level_left, units::KV::level::pseudo_dB_t(0.0));
    set(generator.m_sample_rate, units::frequency::hertz_t(96000.0));
    EXPECT_EQ(m_device_handler->getDeviceSampleRate(), 96000.0);
    const auto out = renderGenerator(generator, 200);
    // At 96 kHz a 1 kHz cycle takes 96 samples instead of 48. A phase step still computed for 48
    // kHz would double the pitch.
    for (int k = 0; k < 200; ++k)
        ASSERT_NEAR(out.getSample(0, k), std::sin(2.0 * M_PI * 1000.0 * k / 96000.0), 1e-6) << k;
}

TEST_F(KvAudioGeneratorTest, NoiseStaysWithinTheLevelAndDiffersPerChannel)
{
    KvAudioGenerator generator;
    set(generator.m_mode, KvGeneratorMode::Noise);
    set(generator.m_level_left, units::KV::level::pseudo_dB_t(-6.0));
    // Only the left level was set; the right keeps its default of -3 dB. The gains are about 0.501
    // and 0.708.
    const double gain[2] = {std::pow(10.0, -6.0 / 20.0), std::pow(10.0, -3.0 / 20.0)};
    const auto out = renderGenerator(generator, 4096);
    int equal = 0;
    for (int k = 0; k < 4096; ++k)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            // The range is half open, from -gain up to but not including +gain; the 1e-7 allows
            // for rounding to float.
            ASSERT_GE(out.getSample(ch, k), -gain[ch] - 1e-7);
            ASSERT_LT(out.getSample(ch, k), gain[ch] + 1e-7);
        }
        equal += out.getSample(0, k) == out.getSample(1, k) ? 1 : 0;
    }
    // A few of the 4096 pairs may coincide by chance, so the limit is not zero.
    EXPECT_LT(equal, 10);
    // Guards against noise that is far too quiet: the left peak must pass about 0.45. With values
    // spread evenly over the range, 4096 samples staying below 90 percent is practically
    // impossible.
    EXPECT_GT(out.getMagnitude(0, 0, 4096), 0.9f * static_cast<float>(gain[0]));
}

// The effect chain processes the signal; sweep is silence through the chain.
TEST_F(KvAudioGeneratorTest, EffectsProcessTheSignalAndSweepIsSilent)
{
    KvAudioGenerator generator;
    set(generator.m_mode, KvGeneratorMode::Sine);
    set(generator.m_level_left, units::KV::level::pseudo_dB_t(0.0));
    KV::Data::KvAudioEffectsContainer effects;
    setGain(effects, -6.0);
    // setGain changes the container without notification, so the edit reaches the generator
    // through this call.
    generator.setEffects(effects);
    const auto out = renderGenerator(generator, 100);
    const double gain = std::pow(10.0, -6.0 / 20.0);
    for (int k = 0; k < 100; ++k)
        ASSERT_NEAR(out.getSample(0, k), std::sin(2.0 * M_PI * 1000.0 * k / 48000.0) * gain, 1e-6) << k;

    set(generator.m_mode, KvGeneratorMode::Sweep);
    // The gain effect is still set here, and the mode changes after a sine block, so nothing of
    // the sine may linger.
    EXPECT_EQ(renderGenerator(generator, 100).getMagnitude(0, 100), 0.0f);
}

TEST_F(KvAudioGeneratorTest, RefusedRateLeavesNothingRegistered)
{
    KV::Audio::KvNullAudioIODevice::setRefusedSampleRate(48000.0, "no 48 kHz here");
    ASSERT_TRUE(m_device_handler->setDeviceSampleRate(44100.0, false));
    // When a constructor throws, the destructor does not run, so the constructor itself has to
    // undo any registration made before the rate was refused.
    EXPECT_THROW(KvAudioGenerator generator, KV::ErrorHandling::KvError);
    // A player left registered would now be called on the freed generator.
    KV::Audio::KvNullAudioIODevice::setRefusedSampleRate(-1.0, {});
    KV::Audio::KvNullAudioIODevice::setPacing(KV::Audio::KvNullAudioIODevice::Pacing::AsFastAsPossible);
    // The refused open left no device; open the Null output again.
    auto setup = m_device_handler->getAudioDeviceManager().getAudioDeviceSetup();
    setup.outputDeviceName = KV::Audio::KvNullAudioIODevice::DeviceName;
    setup.sampleRate = 44100.0;
    // JUCE returns an error text here, which is empty on success.
    ASSERT_TRUE(m_device_handler->getAudioDeviceManager().setAudioDeviceSetup(setup, true).isEmpty());
    // The block count belongs to the device class and not to this test, so the target is relative:
    // four more blocks prove that the device is really calling its players.
    const auto target = KV::Audio::KvNullAudioIODevice::getBlockCount() + 4;
    EXPECT_TRUE(KV::Test::waitUntil([target] { return KV::Audio::KvNullAudioIODevice::getBlockCount() >= target; },
                                    std::chrono::seconds(20)));
}

// Effect edits while the device renders the generator: the replaced chain is
// never used after it is gone (sanitizer run).
TEST_F(KvAudioGeneratorTest, SetEffectsWhileRendering)
{
    // Destroyed at the end of the test body, before TearDown pauses the device, so its destruction
    // also happens while blocks are being rendered.
    KvAudioGenerator generator;
    set(generator.m_mode, KvGeneratorMode::Sine);
    KV::Audio::KvNullAudioIODevice::setPacing(KV::Audio::KvNullAudioIODevice::Pacing::AsFastAsPossible);
    KV::Data::KvAudioEffectsContainer effects;
    enableHighPass(effects, 300.0);
    for (int round = 0; round < 100; ++round)
    {
        // The gain cycles from 0 to -11 dB, so consecutive rounds hand over different settings.
        setGain(effects, -(round % 12));
        generator.setEffects(effects);
        if (round % 10 == 0)
            set(generator.m_level_right, units::KV::level::pseudo_dB_t(-(round % 50)));
        // Two blocks, because the first may already have been under way during setEffects; the
        // second then starts after the swap. The timeout turns a stalled device into a failure
        // instead of a hang.
        const auto target = KV::Audio::KvNullAudioIODevice::getBlockCount() + 2;
        ASSERT_TRUE(KV::Test::waitUntil([target] { return KV::Audio::KvNullAudioIODevice::getBlockCount() >= target; },
                                        std::chrono::seconds(20)));
    }
}
} // namespace
