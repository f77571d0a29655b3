// Writing the groove file of a 20-minute 96 kHz side (set
// KV_BENCH_AUDIO_MINUTES for a shorter run): raw per-sample edge radii,
// lossless-compressed edge radii, and raw equidistant points.
// Counters: multiple of real time, MB/s of file bytes, peak resident memory.
#include "Components/FileHandlers/KvGrooveFileWriter.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"

#include <JuceHeader.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double SampleRate = 96000.0;
// 33 1/3 turns a minute: 60 / 33.33 = 1.8 s, or 172800 samples at 96 kHz.
constexpr double SecondsPerRevolution = 1.8;

double benchMinutes()
{
    // Text that is no number reads as 0 and, like a negative value, falls back to 20 minutes; 0.5
    // gives a 30-second side.
    const char* value = std::getenv("KV_BENCH_AUDIO_MINUTES");
    const double minutes = value != nullptr ? std::atof(value) : 20.0;
    return minutes > 0.0 ? minutes : 20.0;
}

// A plausible laid-out side: program-like wall movement at a constant pitch
// and depth, spiralling inwards from the outer edge of a 12-inch record.
const KV::Data::KvGrooveBuffer& grooveBuffer()
{
    // Built on the first call and shared by all formats, so they write the same data.
    static const KV::Data::KvGrooveBuffer groove = [] {
        // 20 minutes are 115,200,000 samples; an int has room for about 372 minutes.
        const int samples = static_cast<int>(benchMinutes() * 60.0 * SampleRate);
        KV::Data::KvGrooveBuffer buffer(samples);
        buffer.start_radius = 146.0f;
        buffer.sample_rate = SampleRate;
        buffer.samples_per_revolution = static_cast<int>(SampleRate * SecondsPerRevolution);
        buffer.audio_start_sample = 0;
        buffer.audio_sample_count = samples;
        const double step = 2.0 * juce::MathConstants<double>::pi / SampleRate;
        for (int i = 0; i < samples; ++i)
        {
            // Angle of a 1 Hz wave, so a factor of 440 makes 440 Hz. Taking it from i, not by
            // adding steps, keeps rounding errors from piling up.
            const double t = step * i;
            const auto left = static_cast<float>(0.010 * std::sin(440.0 * t) + 0.002 * std::sin(5100.0 * t));
            const auto right = static_cast<float>(0.010 * std::sin(440.0 * t + 0.3) + 0.002 * std::sin(7300.0 * t));
            buffer.setSample(0, i, left);
            buffer.setSample(1, i, right);
            buffer.setSample(2, i, 0.1f);
            buffer.setSample(3, i, 0.03f);
        }
        // Comes last, once the start radius, the samples per revolution and all four channels are
        // set.
        buffer.processRadius(0, samples);
        return buffer;
    }();
    return groove;
}

juce::File benchFile()
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("kv_groove_bench.grv");
}

void BM_GrooveFileWrite(benchmark::State& state)
{
    // Fetched before the loop, so that building the side is not timed.
    const auto& groove = grooveBuffer();
    const auto flags = KvGrooveDataFormatFlags(static_cast<std::uint64_t>(state.range(0)));
    const auto file = benchFile();
    for (auto _ : state)
    {
        // The writer is destroyed within the iteration, so its destructor is timed too and has run
        // before the file size is read.
        KvGrooveFileWriter writer(file);
        writer.write(groove, flags);
    }
    const double seconds_of_audio = groove.getNumSamples() / SampleRate;
    const auto iterations = static_cast<double>(state.iterations());
    // kIsRate only divides by the time, hence the factor for the iterations: 1200 s of audio
    // written in 10 s gives 120.
    state.counters["x_realtime"] = benchmark::Counter(seconds_of_audio * iterations, benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(file.getSize()) / 1.0e6 * iterations, benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(file.getSize()) / 1.0e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports kilobytes. The peak belongs to the process, groove included, and never falls,
    // so a later format shows at least the figure of an earlier one.
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    file.deleteFile();
}

// Single bits, combined with OR. The report names each case by the sum in decimal: 65793, 131329
// and 66561, in the order registered below.
constexpr std::int64_t Speed33 = 0x1;
constexpr std::int64_t Legacy = 0x100;
constexpr std::int64_t Equidistant = 0x400;
constexpr std::int64_t Raw = 0x10000;
constexpr std::int64_t Lossless = 0x20000;

BENCHMARK(BM_GrooveFileWrite)
    ->Arg(Speed33 | Legacy | Raw)
    ->Arg(Speed33 | Legacy | Lossless)
    ->Arg(Speed33 | Equidistant | Raw)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
} // namespace
