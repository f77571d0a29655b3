/*
 * Computes what the effect dialogs plot: a logarithmic frequency grid and gains in dB over it.
 * updateGraph starts from gains of 1, lets applyEffect multiply in each enabled effect, converts
 * the product with toDecibels and hands it to the graph. The same work array then serves the
 * elliptic curve.
 */
#include "UserInterface/Windows/EffectsDialog/KvEffectResponse.h"

#include <cmath>

#include "UserInterface/Windows/EffectsDialog/KvFilterGraph.h"

namespace KV::UI
{
juce::Array<double> KvEffectResponse::buildFrequencyGrid(double sampleRate)
{
    juce::Array<double> frequencies;
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return frequencies;
    const double nyquist = 0.5 * sampleRate;
    // At 44100 this gives 5, so the decades start at 10, 100, 1000 and 10000. The last one stops
    // near 22000, and 22050 is added after the loops.
    const int decades = static_cast<int>(std::ceil(std::log10(sampleRate)));
    for (int i = 1; i < decades; ++i)
    {
        const double decade = std::pow(10.0, i);
        const auto c = static_cast<double>(static_cast<float>(decade));
        if (nyquist < c)
            break;
        frequencies.add(c);
        for (double e = 1.02;;)
        {
            const double g = decade * e;
            if (nyquist < g)
                break;
            frequencies.add(g);
            e += 0.02;
            if (e >= 10.0)
                break;
        }
    }
    frequencies.add(nyquist);
    return frequencies;
}

void KvEffectResponse::applyEffect(const KV::Data::KvAudioEffectBase& effect, double sampleRate,
                                   const juce::Array<double>& frequencies, juce::Array<double>& magnitudes)
{
    if (!(sampleRate > 0.0) || frequencies.isEmpty())
        return;
    auto processor = effect.createAudioProcessor();
    processor->prepareToPlay(sampleRate, -1);
    processor->processMagnitudes(sampleRate, frequencies, magnitudes);
}

void KvEffectResponse::toDecibels(juce::Array<double>& magnitudes)
{
    // A gain of 0.5 becomes about -6.02 dB, and 0.000001 would be -120 dB but is held at -100. The
    // test comes first because log10 has no finite result for 0 or negative gains.
    for (auto& m : magnitudes)
        m = (std::isfinite(m) && m > 0.0) ? std::max(20.0 * std::log10(m), floor_db) : floor_db;
}
void KvEffectResponse::updateGraph(KvFilterGraph& graph, const KV::Data::KvAudioEffectsContainer& effects,
                                   std::initializer_list<KV::Data::KvEffectId> kinds, double sampleRate,
                                   const juce::Array<double>& frequencies, juce::Array<double>& magnitudes)
{
    using KV::Data::KvEffectId;
    // The neutral start for a product: two filters with gain 0.5 at one frequency give 0.25, about
    // -12.04 dB.
    magnitudes.clearQuick();
    magnitudes.insertMultiple(0, 1.0, frequencies.size());
    for (const auto kind : kinds)
        if (const auto effect = effects.getEffectBase(kind); effect != nullptr && effect->EffectEnabled.get())
            applyEffect(*effect, sampleRate, frequencies, magnitudes);
    toDecibels(magnitudes);
    graph.setFilterResponse(frequencies, magnitudes);

    const auto elliptic = effects.getEffect<KvEffectId::Elliptic, KV::Data::KvAudioEffectElliptic>();
    if (elliptic != nullptr && elliptic->EffectEnabled.get() && elliptic->EffectShowCurve.get())
    {
        // Refilling is possible because the graph has copied the filter curve.
        magnitudes.fill(1.0);
        applyEffect(*elliptic, sampleRate, frequencies, magnitudes);
        toDecibels(magnitudes);
        graph.setEllipticResponse(frequencies, magnitudes);
    }
    else
    {
        // Empty arrays remove a curve left from an earlier update.
        graph.setEllipticResponse({}, {});
    }
    graph.repaint();
}
} // namespace KV::UI
