#pragma once

#include <JuceHeader.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace KV::SignalProcessing
{
// A stereo effect used directly (never inside a graph or plug-in host):
// construct with its parameters, prepare, process blocks in place, release.
// Parameters are fixed for the processor's life; a changed effect means a new
// processor.
class KvAudioProcessor : public juce::AudioProcessor
{
public:
    KvAudioProcessor();
    ~KvAudioProcessor() override = default;

    KvAudioProcessor(const KvAudioProcessor&) = delete;
    KvAudioProcessor& operator=(const KvAudioProcessor&) = delete;

    const juce::String getName() const override;

    using juce::AudioProcessor::processBlock;

    // A plain insert effect: no tail, no MIDI, no editor, no programs, no state.
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Multiplies magnitudes[i] by this processor's linear response at
    // frequencies[i] Hz, so several processors can build a chain's response
    // in one array. Kinds without a response leave the array as it is.
    virtual void processMagnitudes(double sampleRate, const juce::Array<double>& frequencies,
                                   juce::Array<double>& magnitudes) const;
};
} // namespace KV::SignalProcessing
