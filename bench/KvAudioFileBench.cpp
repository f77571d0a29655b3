// Read and write throughput of the export formats for a 20-minute 96 kHz
// stereo file (set KV_BENCH_AUDIO_MINUTES for a shorter run). The file is
// written from and read into one-second blocks, so memory stays small.
// Counters: MB/s of file bytes and the multiple of real time.
#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/FileHandlers/KvAudioFileWriter.h"
#include "Components/ProjectData/Tracks/KvStereoBuffer.h"

#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
constexpr double SampleRate = 96000.0;
constexpr int BlockFrames = 96000;

double benchMinutes()
{
    const char* value = std::getenv("KV_BENCH_AUDIO_MINUTES");
    const double minutes = value != nullptr ? std::atof(value) : 20.0;
    return minutes > 0.0 ? minutes : 20.0;
}

juce::int64 totalFrames()
{
    return static_cast<juce::int64>(benchMinutes() * 60.0 * SampleRate);
}

juce::File benchFile(int format)
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile("kv_audio_bench_" + juce::String(format));
}

juce::AudioBuffer<float> makeBlock()
{
    juce::AudioBuffer<float> block(2, BlockFrames);
    juce::Random random(42);
    for (int i = 0; i < BlockFrames; ++i)
    {
        // Music-like: a tone plus a little noise, so FLAC has work to do.
        const auto tone = static_cast<float>(0.5 * std::sin(i * 2.0 * juce::MathConstants<double>::pi * 440.0 / SampleRate));
        block.setSample(0, i, tone + 0.01f * (random.nextFloat() - 0.5f));
        block.setSample(1, i, -tone + 0.01f * (random.nextFloat() - 0.5f));
    }
    return block;
}

void writeFile(int format)
{
    static const auto block = makeBlock();
    KvAudioFileWriter writer(benchFile(format), SampleRate, static_cast<KvAudioFileWriter::AudioFormat>(format));
    for (juce::int64 done = 0; done < totalFrames(); done += BlockFrames)
        writer.write(block, 0, static_cast<int>(std::min<juce::int64>(BlockFrames, totalFrames() - done)));
    writer.finish();
}

void reportRates(benchmark::State& state, juce::int64 bytes)
{
    const double seconds_of_audio = static_cast<double>(totalFrames()) / SampleRate;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1.0e6 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(seconds_of_audio * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AudioFileWrite(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    for (auto _ : state)
        writeFile(format);
    reportRates(state, benchFile(format).getSize());
}

void BM_AudioFileRead(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const auto file = benchFile(format);
    if (!file.existsAsFile())
        writeFile(format);
    KV::Data::KvStereoBuffer block;
    for (auto _ : state)
    {
        // The application's reader: format by content, as for master files.
        KvAudioFileReader reader(file);
        const int length = reader.getSampleCount();
        if (length <= 0)
        {
            state.SkipWithError("file not readable");
            break;
        }
        for (int done = 0; done < length; done += BlockFrames)
            reader.read(block, 0, done, std::min(BlockFrames, length - done));
        benchmark::DoNotOptimize(block.getReadPointer(0)[0]);
    }
    reportRates(state, file.getSize());
    file.deleteFile();
}

// 0 WAV 32-bit float, 1 WAV 24-bit, 2 FLAC 24-bit.
BENCHMARK(BM_AudioFileWrite)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_AudioFileRead)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
