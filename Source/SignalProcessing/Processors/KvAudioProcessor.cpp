/*
 * Supplies what the audio processors have in common: an enabled stereo bus each way, a name, a
 * layout check and a fallback for the response.
 */
#include "SignalProcessing/Processors/KvAudioProcessor.h"
#include <juce_audio_processors/juce_audio_processors.h>

#include "Utilities/KvAssertUtils.h"

namespace KV::SignalProcessing
{
KvAudioProcessor::KvAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

const juce::String KvAudioProcessor::getName() const
{
    return "KvAudioProcessor";
}

// Matching layouts other than stereo pass too: mono to mono is accepted, mono to stereo is not.
bool KvAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto& input = layouts.getMainInputChannelSet();
    return input == layouts.getMainOutputChannelSet() && !input.isDisabled();
}

// Leaves magnitudes unchanged, so a processor with a response must override it.
void KvAudioProcessor::processMagnitudes(double, const juce::Array<double>&, juce::Array<double>&) const
{
    KV_ASSERT(!"Not implemented yet.");
}
} // namespace KV::SignalProcessing
