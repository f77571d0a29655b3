/*
 * Checks the free functions that walk a chain of processors: prepare, process a block, collect
 * magnitudes, release. The chain owns its processors through unique_ptr and runs them from front
 * to back on one shared stereo buffer. Magnitudes take another path: gain and filter multiply
 * their responses into an array that the caller fills with starting values. The last test uses a
 * single processor without a chain and asks it for its bus, MIDI and program answers.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "Source/SignalProcessing/Common/KvDspTestSupport.h"
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"
#include "SignalProcessing/Processors/KvAudioProcessorGain.h"
#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"
#include "SignalProcessing/Processors/KvAudioProcessorSafetyLimiter.h"

namespace SP = KV::SignalProcessing;

TEST(KvAudioProcessorChainTest, AnEmptyChainLeavesEverythingAsItIs)
{
    SP::KvAudioProcessorChain chain;
    SP::prepareToPlayAll(chain, 48000.0, -1);
    juce::AudioBuffer<float> buffer(2, 4);
    for (int i = 0; i < 4; ++i)
    {
        buffer.setSample(0, i, 0.1f * i);
        buffer.setSample(1, i, -0.2f * i);
    }
    // The copy holds its own samples, so it still has the input after the in-place processing.
    const auto input = buffer;
    SP::processBlockAll(chain, buffer);
    // The 3.0 shows that an empty chain leaves the caller's values alone instead of resetting them
    // to 1.
    juce::Array<double> magnitudes{1.0, 3.0};
    SP::processMagnitudesAll(chain, 48000.0, {10.0, 20.0}, magnitudes);
    SP::releaseResourcesAll(chain);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(buffer.getSample(c, i), input.getSample(c, i));
    EXPECT_EQ(magnitudes, (juce::Array<double>{1.0, 3.0}));
}

TEST(KvAudioProcessorChainTest, ProcessorsRunInVectorOrder)
{
    // +6 dB then a limiter at 0 dB silences 0.6; the other order lets it through doubled.
    auto makeChain = [](bool gain_first) {
        SP::KvAudioProcessorChain chain;
        auto gain = std::make_unique<SP::KvAudioProcessorGain>(6.0f);
        auto limiter = std::make_unique<SP::KvAudioProcessorSafetyLimiter>(0.0f);
        if (gain_first)
        {
            chain.push_back(std::move(gain));
            chain.push_back(std::move(limiter));
        }
        else
        {
            chain.push_back(std::move(limiter));
            chain.push_back(std::move(gain));
        }
        return chain;
    };
    for (const bool gain_first : {true, false})
    {
        auto chain = makeChain(gain_first);
        SP::prepareToPlayAll(chain, 48000.0, 1);
        juce::AudioBuffer<float> buffer(2, 1);
        // With the gain first, 0.6 * 1.9953 = 1.197 exceeds the limiter's 1.0 and becomes 0, while
        // 0.4 on the other channel gives 0.798 and passes. A silenced left channel must therefore
        // not silence the right one.
        buffer.setSample(0, 0, 0.6f);
        buffer.setSample(1, 0, 0.4f);
        SP::processBlockAll(chain, buffer);
        // The compare is exact, so the expected product is built in single precision like the
        // samples.
        EXPECT_EQ(buffer.getSample(0, 0), gain_first ? 0.0f : 0.6f * std::pow(10.0f, 6.0f / 20.0f));
        EXPECT_FLOAT_EQ(buffer.getSample(1, 0), 0.4f * std::pow(10.0f, 6.0f / 20.0f));
        SP::releaseResourcesAll(chain);
    }
}

TEST(KvAudioProcessorChainTest, MagnitudesOfAllProcessorsMultiply)
{
    SP::KvAudioProcessorChain chain;
    chain.push_back(std::make_unique<SP::KvAudioProcessorGain>(-6.0f));
    chain.push_back(std::make_unique<SP::KvAudioProcessorIIRFilter>(
        SP::KvAudioProcessorIIRFilter::FilterType::HighPass, 100.0f, 1));
    SP::prepareToPlayAll(chain, 48000.0, -1);
    juce::Array<double> magnitudes{1.0, 1.0};
    SP::processMagnitudesAll(chain, 48000.0, {100.0, 15000.0}, magnitudes);
    // At the 100 Hz corner the first-order section adds a factor of 0.7071, so the product is
    // 0.5012 * 0.7071 = 0.3544. At 15 kHz the high pass is almost 1 and the gain alone remains.
    EXPECT_NEAR(magnitudes[0], 0.50118721 * std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(magnitudes[1], 0.50118721, 1e-4);
    SP::releaseResourcesAll(chain);
}

TEST(KvAudioProcessorChainTest, BaseAnswersAsAPlainStereoInsert)
{
    SP::KvAudioProcessorGain processor(0.0f);
    EXPECT_EQ(processor.getName(), "KvAudioProcessor");
    EXPECT_EQ(processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.hasEditor());
    EXPECT_EQ(processor.getNumPrograms(), 0);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor.checkBusesLayoutSupported(layout));
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout));
    // Input and output match here, yet the layout must be refused: equal channel sets are not
    // enough, they have to be stereo.
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::disabled();
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::disabled();
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout));
}
