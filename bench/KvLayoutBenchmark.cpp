// The groove layout of one side alone: 20 minutes of deterministic stereo
// programme at 96 kHz (four tracks of five minutes, moderate level so it fits),
// laid out by the VMS80 layout with the default settings, as a multiple of
// real time, with the process's peak memory against the size of the groove
// buffer and the side's audio.
//
//   KV_BENCH_BUILD_DIR=build/bench-layout scripts/bench --benchmark_filter=Layout

#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "KvBenchSupport.h"

#include "Components/Lifecycle/KvStartupHandler.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"
#include "Infrastructure/Messaging/KvComponent_MessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Logging/KvLog.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "SignalProcessing/Layout/KvGrooveLayoutSteps.h"
#include "Utilities/Singleton.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sample_rate = 96000.0;
constexpr int tracks = 4;
constexpr int track_seconds = 300;

// Messaging, errors, configuration and change notification, which the
// settings records and the layout's error path need.
class KvLayoutBenchEnvironment
{
public:
    KvLayoutBenchEnvironment()
    {
        KV::Bench::prepareRunningApplication();
        KV::Messaging::KvMessageHandler::setFlags(1);
        m_message_handler.create();
        m_error_handler.create();
        m_dispatcher.create();
        m_settings = std::make_unique<KV::Data::KvProjectSettings>();
        const int length = static_cast<int>(sample_rate) * track_seconds;
        for (int t = 0; t < tracks; ++t)
        {
            m_audio.push_back(std::make_unique<juce::AudioBuffer<float>>(2, length));
            KV::Bench::fillProgramme(*m_audio.back(), static_cast<std::uint32_t>(t), sample_rate);
        }
    }

    ~KvLayoutBenchEnvironment()
    {
        m_settings.reset();
        m_dispatcher.destroy();
        m_error_handler.destroy();
        m_message_handler.destroy();
    }

    KV::SignalProcessing::KvGrooveLayoutProgram program()
    {
        KV::SignalProcessing::KvGrooveLayoutProgram result;
        for (const auto& audio : m_audio)
        {
            result.tracks.push_back({audio.get(), audio->getNumSamples(), nullptr});
            result.audio_sample_count += audio->getNumSamples();
        }
        result.label = "A";
        result.set_used_capacity = [this](double value) { m_used_capacity = value; };
        return result;
    }

    std::int64_t audioBytes() const
    {
        std::int64_t bytes = 0;
        for (const auto& audio : m_audio)
            bytes += static_cast<std::int64_t>(audio->getNumChannels()) * audio->getNumSamples() * 4;
        return bytes;
    }

    const KV::Data::KvProjectSettings& settings() const { return *m_settings; }
    double usedCapacity() const { return m_used_capacity; }

private:
    KV::Lifecycle::KvComponent_MessageHandler m_message_handler;
    KV::Lifecycle::KvComponent_ErrorHandler m_error_handler;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_dispatcher;
    std::unique_ptr<KV::Data::KvProjectSettings> m_settings;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> m_audio;
    double m_used_capacity = 0.0;
};

KvLayoutBenchEnvironment* environment = nullptr;

void BM_Layout(benchmark::State& state)
{
    KV::Data::KvGrooveBuffer groove;
    double elapsed = 0.0;
    for (auto _ : state)
    {
        KV::ThreadPool::KvJobControlObject job(nullptr, KV::ThreadPool::KvJobId(),
                                               KV::ThreadPool::KvJobGroupId::GrooveProcessing);
        KV::SignalProcessing::KvGrooveLayoutSteps steps(environment->settings(), groove, environment->program(),
                                                        KV::SignalProcessing::KvGrooveLayoutVariant::vms80(),
                                                        sample_rate);
        const auto begin = Clock::now();
        try
        {
            steps.run(job);
        }
        catch (...)
        {
            state.SkipWithError("the layout did not finish");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        elapsed += seconds;
    }
    const double programme = static_cast<double>(tracks) * track_seconds;
    const double per_run = elapsed / static_cast<double>(state.iterations());
    // The groove buffer with its radius.
    const double groove_bytes = static_cast<double>(groove.getSizeInBytes());
    const double bound_gib = 2.0 * (groove_bytes + static_cast<double>(environment->audioBytes())) / (1 << 30);
    // Taken before the probe below, whose groove is cleared (touched) in full.
    state.counters["peak_GiB"] = KV::Bench::peakMemoryGiB();
    // What merely allocating and clearing a groove of this size costs here:
    // on machines where first touching memory is slow it bounds the layout.
    const auto probe_begin = Clock::now();
    {
        const KV::Data::KvGrooveBuffer probe(groove.getNumSamples());
        benchmark::DoNotOptimize(probe.getReadPointer(0));
    }
    state.counters["new_groove_s"] = std::chrono::duration<double>(Clock::now() - probe_begin).count();
    state.counters["x_realtime"] = programme / per_run;
    state.counters["bound_GiB"] = bound_gib;
    state.counters["used_capacity"] = environment->usedCapacity();
    state.SetLabel(("groove " + groove.getHash().substring(0, 12)).toStdString());
}
BENCHMARK(BM_Layout)->Name("Layout/VMS80/20min96k")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    return KV::Bench::runWithEnvironment(argc, argv, environment);
}
