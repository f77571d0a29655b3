/*
 * Measures the recalculation of the effects dialog's response curves at three sample rates. The
 * application state is set up once, then each run enables the effects and builds its frequency
 * grid before timing starts. One magnitude array serves both curves in turn, so it must be reset
 * between them.
 */
#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "KvBenchSupport.h"

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectResponse.h"

namespace
{
using KV::Data::KvEffectId;
using KV::UI::KvEffectResponse;

// One drag step of the effects dialog with all five filters on: the four
// filters' combined response and the elliptic one over the whole grid, each
// processor made, prepared and dropped, and both converted to dB.
void BM_EffectsDialogDragStep(benchmark::State& state)
{
    // The library calls this function several times, for each rate and while it looks for an
    // iteration count; a static local runs the setup only the first time.
    static const bool prepared = []
    {
        KV::Bench::prepareRunningApplication();
        return true;
    }();
    benchmark::DoNotOptimize(prepared);
    const auto rate = static_cast<double>(state.range(0));
    KV::Data::KvAudioEffectsContainer effects;
    for (auto id : {KvEffectId::HighPass, KvEffectId::LowPass, KvEffectId::LowShelf, KvEffectId::HighShelf,
                    KvEffectId::Elliptic})
        effects.getEffectBase(id)->EffectEnabled.set(true, Orlisk::Typewrapper::ChangeOptions::None,
                                                     Orlisk::Typewrapper::ChangeSource::Setter);
    const auto frequencies = KvEffectResponse::buildFrequencyGrid(rate);
    juce::Array<double> magnitudes;
    for (auto _ : state)
    {
        // Keeps the storage, so later iterations refill the array without allocating. The 1.0 put
        // in next is unity gain, 0 dB, from which the four filters build up their curve.
        magnitudes.clearQuick();
        magnitudes.insertMultiple(0, 1.0, frequencies.size());
        for (auto id : {KvEffectId::LowPass, KvEffectId::HighPass, KvEffectId::LowShelf, KvEffectId::HighShelf})
            KvEffectResponse::applyEffect(*effects.getEffectBase(id), rate, frequencies, magnitudes);
        KvEffectResponse::toDecibels(magnitudes);
        // The array holds decibels by now; without this reset the elliptic curve would start from
        // them.
        magnitudes.fill(1.0);
        KvEffectResponse::applyEffect(*effects.getEffectBase(KvEffectId::Elliptic), rate, frequencies, magnitudes);
        KvEffectResponse::toDecibels(magnitudes);
        benchmark::DoNotOptimize(magnitudes.getRawDataPointer());
    }
    state.counters["points"] = static_cast<double>(frequencies.size());
}
BENCHMARK(BM_EffectsDialogDragStep)->Arg(44100)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);
} // namespace
