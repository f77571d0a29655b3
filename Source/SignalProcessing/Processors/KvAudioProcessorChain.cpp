/*
 * Forwards each call to the processors of a chain in vector order, so one processor's output is
 * the next one's input. Prepare the chain before the first block.
 */
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"

namespace KV::SignalProcessing
{
void prepareToPlayAll(KvAudioProcessorChain& chain, double sampleRate, int maximumBlockSize)
{
    for (auto& processor : chain)
        processor->prepareToPlay(sampleRate, maximumBlockSize);
}

void releaseResourcesAll(KvAudioProcessorChain& chain)
{
    for (auto& processor : chain)
        processor->releaseResources();
}

void processBlockAll(KvAudioProcessorChain& chain, juce::AudioBuffer<float>& buffer)
{
    for (auto& processor : chain)
    {
        // An empty MIDI buffer allocates nothing, so this stays safe on the audio thread.
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
    }
}

// The caller fills magnitudes with starting values such as 1.0, as the processors multiply into
// them: two responses of 0.5 leave 0.25.
void processMagnitudesAll(const KvAudioProcessorChain& chain, double sampleRate,
                          const juce::Array<double>& frequencies, juce::Array<double>& magnitudes)
{
    for (const auto& processor : chain)
        processor->processMagnitudes(sampleRate, frequencies, magnitudes);
}
} // namespace KV::SignalProcessing
