#pragma once

#include <memory>
#include <vector>

#include "SignalProcessing/Processors/KvAudioProcessor.h"

namespace KV::SignalProcessing
{
// Processors run one after the other over the same buffer, in vector order.
// The chain owns them.
using KvAudioProcessorChain = std::vector<std::unique_ptr<KvAudioProcessor>>;

// maximumBlockSize is -1 when the caller does not know it yet.
void prepareToPlayAll(KvAudioProcessorChain& chain, double sampleRate, int maximumBlockSize);
void releaseResourcesAll(KvAudioProcessorChain& chain);
void processBlockAll(KvAudioProcessorChain& chain, juce::AudioBuffer<float>& buffer);
void processMagnitudesAll(const KvAudioProcessorChain& chain, double sampleRate,
                          const juce::Array<double>& frequencies, juce::Array<double>& magnitudes);
} // namespace KV::SignalProcessing
