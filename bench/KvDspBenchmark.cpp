/*
 * Times the signal processing kernels one by one and then a chain of whole processors, so that a
 * slower chain can be traced to a kernel. Input is seeded noise or a constant, the same on each
 * run. Buffers, coefficients and processors are set up before the timed loops, which work in
 * place. Each loop hands a result to DoNotOptimize, so the compiler cannot drop the work, and the
 * counters turn the time into cost per sample or a multiple of real time.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <JuceHeader.h>

#include "SignalProcessing/Common/KvBiquadCascade.h"
#include "SignalProcessing/Common/KvVectorOperations.h"
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"
#include "SignalProcessing/Processors/KvAudioProcessorIIRFilter.h"
#include "SignalProcessing/Processors/KvAudioProcessorIntegrator.h"
#include "SignalProcessing/Processors/KvAudioProcessorRIAAFilter.h"

namespace SP = KV::SignalProcessing;

namespace
{
constexpr double kSampleRate = 96000.0;

// Deterministic programme-like noise in [-0.25, 0.25).
void fillNoise(float* data, int count, std::uint32_t seed)
{
    // Unsigned 32-bit arithmetic wraps by definition, so the sequence depends on the seed alone.
    // Dividing by 2^33 gives less than 0.5, and taking off 0.25 centres it: seed 1 steps to
    // 1015568748, which becomes 0.118 and then -0.132.
    std::uint32_t state = seed;
    for (int i = 0; i < count; ++i)
    {
        state = state * 1664525u + 1013904223u;
        data[i] = static_cast<float>(static_cast<double>(state) / 8589934592.0 - 0.25);
    }
}

juce::AudioBuffer<float> makeStereoNoise(int samples)
{
    juce::AudioBuffer<float> buffer(2, samples);
    // Different seeds keep the two channels from being identical.
    fillNoise(buffer.getWritePointer(0), samples, 1);
    fillNoise(buffer.getWritePointer(1), samples, 2);
    return buffer;
}

// Time per channel sample and section of the cascade.
void BM_BiquadSection(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const int samples = 65536;
    std::vector<double> coefficients;
    // Five coefficients per section, a full set for each channel: 4 sections and 2 channels make
    // 40 values.
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < sections; ++k)
            coefficients.insert(coefficients.end(), {2.25004172, -1.8257488, -0.338769495, -1.86830044, 0.868720531});
    SP::KvBiquadCascade cascade;
    cascade.create(coefficients.data(), sections, 2);
    auto buffer = makeStereoNoise(samples);
    auto* const* data = buffer.getArrayOfWritePointers();
    for (auto _ : state)
    {
        cascade.process(data, data, 2, samples);
        benchmark::DoNotOptimize(data[0][samples - 1]);
    }
    // The library multiplies the value by the iterations and divides by the time; kInvert turns
    // that into seconds per unit. Four sections give 524288 units an iteration, so 1 ms would show
    // as about 1.9 ns. Counting sections as units makes the three cases comparable.
    state.counters["per_sample_section"] = benchmark::Counter(
        static_cast<double>(samples) * 2 * sections,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BiquadSection)->Arg(1)->Arg(2)->Arg(4);

// Time per sample of the running sum, one channel (the radius integration's form).
void BM_RunningSum(benchmark::State& state)
{
    const int samples = 65536;
    std::vector<double> data(samples, 0.06);
    for (auto _ : state)
    {
        SP::KvVectorOperations::runningSum(data.data(), data.data(), samples, -1.0 / 172800.0);
        benchmark::DoNotOptimize(data.back());
    }
    state.counters["per_sample"] = benchmark::Counter(
        samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunningSum);

// Time per channel sample of the integrator's running sum over both channels.
void BM_IntegratorSum(benchmark::State& state)
{
    const int samples = 65536;
    auto buffer = makeStereoNoise(samples);
    auto* const* data = buffer.getArrayOfWritePointers();
    // One sum per channel, declared outside the loop so that they are handed from one iteration to
    // the next and not reset.
    double sums[2] = {0.0, 0.0};
    for (auto _ : state)
    {
        SP::KvVectorOperations::continueRunningSum(data, data, 2, samples, 1e-6f, sums);
        benchmark::DoNotOptimize(sums[0]);
    }
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(samples) * 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IntegratorSum);

// The groove layout's fixed audio stage over one minute of 96 kHz stereo as one
// block; "x_realtime" is seconds of audio per second of processing.
void BM_GrooveAudioChain(benchmark::State& state)
{
    const int samples = static_cast<int>(60 * kSampleRate);
    const auto input = makeStereoNoise(samples);
    juce::AudioBuffer<float> buffer(2, samples);

    SP::KvAudioProcessorChain chain;
    chain.push_back(std::make_unique<SP::KvAudioProcessorRIAAFilter>(SP::KvAudioProcessorRIAAFilter::FilterType::RIAAPre));
    chain.push_back(std::make_unique<SP::KvAudioProcessorIIRFilter>(SP::KvAudioProcessorIIRFilter::FilterType::DCBlocker));
    // Integrating a constant offset gives an ever growing ramp, so a DC blocker has to come before
    // this stage.
    chain.push_back(std::make_unique<SP::KvAudioProcessorIntegrator>());
    chain.push_back(std::make_unique<SP::KvAudioProcessorIIRFilter>(SP::KvAudioProcessorIIRFilter::FilterType::DCBlocker));
    SP::prepareToPlayAll(chain, kSampleRate, -1);

    for (auto _ : state)
    {
        // Processing overwrites the buffer, so the noise is restored for each iteration, with the
        // clock stopped to leave the copy out of the result.
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom(c, 0, input, c, 0, samples);
        state.ResumeTiming();
        SP::processBlockAll(chain, buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[samples - 1]);
    }
    SP::releaseResourcesAll(chain);
    state.counters["x_realtime"] = benchmark::Counter(60.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_stereo_sample"] = benchmark::Counter(
        samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The rates are taken from wall time, not from the CPU time of the benchmark's thread.
BENCHMARK(BM_GrooveAudioChain)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
