#pragma once

// What the engine benchmarks share: a deterministic programme, the peak
// memory figure, and the application state the engine expects while it runs.
#include <JuceHeader.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "Components/Lifecycle/KvStartupHandler.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Logging/KvLog.h"
#include "Utilities/Singleton.h"

namespace KV::Bench
{
inline double peakMemoryGiB()
{
    // The process's high-water mark, which resetPeakMemory() can lower again.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / (1024.0 * 1024.0); // kB -> GiB
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / (1024.0 * 1024.0);
}

// Lowers the high-water mark to what the process holds now, so that a
// benchmark's peak is its own and not an earlier one's in the same process.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Low-passed noise around -26 dBFS with 1 kHz tone bursts at -18 dBFS (one
// second in ten): moderate enough that 20 minutes fit on a side.
inline void fillProgramme(juce::AudioBuffer<float>& audio, std::uint32_t seed, double sample_rate)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        std::uint32_t state = seed * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u + 1u;
        float low = 0.0f;
        float* data = audio.getWritePointer(channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            state = state * 1664525u + 1013904223u;
            const float noise = static_cast<float>(static_cast<double>(state) / 4294967296.0 - 0.5);
            low += 0.05f * (noise - low);
            const bool burst = (i / static_cast<int>(sample_rate)) % 10 == 0;
            const float tone =
                burst ? 0.125f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / sample_rate)) : 0.0f;
            data[i] = 0.35f * low + tone;
        }
    }
}

// Warnings and errors only: what the program logs below them costs time a
// benchmark would count.
inline void quietLogs()
{
    for (const auto level : {Orlisk::Lib::Logging::LogLevel::Debug, Orlisk::Lib::Logging::LogLevel::Trace,
                             Orlisk::Lib::Logging::LogLevel::Info})
        KvLogger::addLevelFilter(level);
}

// Quiet logs, this thread as the message thread, the application up and running.
inline void prepareRunningApplication()
{
    quietLogs();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    KV::Main::KvApplicationState::setShuttingDown(false);
    KV::Main::KvApplicationState::setRunLevel(Interfaceable::RunLevel::Running);
    Orlisk::Lib::Util::Singleton<KV::Lifecycle::KvStartupHandler>::getInstance().setStartupState(
        KV::Lifecycle::StartupState::UpAndRunning);
}

// The main of a benchmark program whose cases share one environment: JUCE is
// set up first, the environment lives while the cases run, and the cases reach
// it through the given pointer.
template <typename Environment>
int runWithEnvironment(int argc, char** argv, Environment*& slot)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    juce::ScopedJuceInitialiser_GUI juce_initialiser;
    {
        Environment environment;
        slot = &environment;
        benchmark::RunSpecifiedBenchmarks();
        slot = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
} // namespace KV::Bench
