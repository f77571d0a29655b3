#pragma once

#include <JuceHeader.h>

#include <initializer_list>

#include "Components/ProjectData/Effects/KvAudioEffectBase.h"
#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"

namespace KV::UI
{
class KvFilterGraph;

// The analysis grid and the magnitude response of effect records as both
// effect dialogs draw them. Each response comes from the processor the record
// makes, built and prepared for the rate and dropped again.
struct KvEffectResponse
{
    // 10 Hz up to half the rate: each decade 10^i and 450 multiples
    // 10^i * 1.02, 1.04, ... (the factor accumulated), then half the rate.
    // Empty without a positive rate: nothing can be computed then.
    static juce::Array<double> buildFrequencyGrid(double sampleRate);

    // Multiplies each magnitude by the linear gain of the effect's processor.
    static void applyEffect(const KV::Data::KvAudioEffectBase& effect, double sampleRate,
                            const juce::Array<double>& frequencies, juce::Array<double>& magnitudes);

    // Linear gains to dB, floored at -100 dB; 0, negative and non-finite
    // gains become -100 dB.
    static void toDecibels(juce::Array<double>& magnitudes);

    // Hands the graph the combined response of the enabled effects of the
    // kinds as its filter curve, and the elliptic response as its second
    // curve while that effect and its Show Curve switch are on, then
    // repaints it. magnitudes is the caller's work array.
    static void updateGraph(KvFilterGraph& graph, const KV::Data::KvAudioEffectsContainer& effects,
                            std::initializer_list<KV::Data::KvEffectId> kinds, double sampleRate,
                            const juce::Array<double>& frequencies, juce::Array<double>& magnitudes);

    static constexpr double floor_db = -100.0;
};
} // namespace KV::UI
