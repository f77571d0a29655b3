// The playback render path with a full effect chain on the side (every user
// effect kind) and on each track, called directly as the device would call
// it: nanoseconds per sample for several block sizes at 44.1, 96 and 192 kHz.
//
//   KV_BENCH_BUILD_DIR=build/bench-run scripts/bench --benchmark_filter=Playback

#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "KvBenchSupport.h"

#include "Components/AudioController/KvAudioController.h"
#include "Components/AudioDevice/KvAudioDeviceHandler.h"
#include "Components/AudioDevice/KvNullAudioIODevice.h"
#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"
#include "Infrastructure/Messaging/KvComponent_MessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Components/ProjectHandling/KvTestProjectHandler.h"

#include <cstdlib>
#include <memory>

namespace
{
// At 96 kHz a track of 20 seconds is 1,920,000 samples per channel, so the three tracks together
// hold 5,760,000, or 11,250 blocks of 512. A run with more iterations than that has to start
// playback again, which BM_RenderBlock does outside the timing.
constexpr int tracks = 3;
constexpr int track_seconds = 20;

// Switches on the effect of each user kind in the container. A kind for which the container
// returns no record is skipped.
void enableAll(KV::Data::KvAudioEffectsContainer& effects)
{
    for (const auto kind : KV::Data::KvAudioEffectsContainer::m_user_kinds)
        if (auto record = effects.getEffectBase(kind))
            record->EffectEnabled.set(true, Orlisk::Typewrapper::ChangeOptions::None,
                                      Orlisk::Typewrapper::ChangeSource::Setter);
}

// Owns what the render path needs and keeps one controller alive between benchmark runs. The
// constructor sets up the services and the device handler; the project and the controller are
// built on demand by controllerAt, because they depend on the sample rate.
class KvPlaybackBenchEnvironment
{
public:
    KvPlaybackBenchEnvironment()
    {
        KV::Bench::prepareRunningApplication();
        KV::Messaging::KvMessageHandler::setFlags(1);
        ::setenv(KV::Audio::KvAudioDeviceHandler::DeviceTypeVariable, "Null", 1);
        // The benchmark calls getNextAudioBlock itself, so the device is paused before the handler
        // is constructed below.
        KV::Audio::KvNullAudioIODevice::setPacing(KV::Audio::KvNullAudioIODevice::Pacing::Paused);
        m_message_handler.create();
        m_error_handler.create();
        m_texts.create();
        m_dispatcher.create();
        m_state_machine.create();
        m_project_handler = std::make_unique<KV::Test::KvTestProjectHandler>(
            juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
        m_devices = std::make_unique<KV::Audio::KvAudioDeviceHandler>();
        InterfaceManager().setInterface<KV::Audio::KvIAudioDeviceHandler>(m_devices.get());
    }

    ~KvPlaybackBenchEnvironment()
    {
        // Teardown runs in the reverse order of the setup, starting with the controller, which was
        // built last and on top of everything else.
        m_controller.reset();
        // The interface was registered with a raw pointer that m_devices owns, so it is removed
        // before the handler is destroyed.
        InterfaceManager().removeInterface<KV::Audio::KvIAudioDeviceHandler>();
        m_devices.reset();
        m_project_handler.reset();
        m_state_machine.destroy();
        m_dispatcher.destroy();
        m_texts.destroy();
        m_error_handler.destroy();
        m_message_handler.destroy();
    }

    // Returns a controller for the given rate, rebuilding project and controller only when the
    // rate changes. Of the registered cases, 44100/256 builds, 44100/512 reuses that controller,
    // and 96000 and 192000 each build anew. The reference is valid until a call with another rate
    // or the end of the environment.
    KV::Audio::KvAudioController& controllerAt(double sample_rate)
    {
        // Exact comparison of doubles is fine here, as the rates come from the integer benchmark
        // arguments.
        if (m_controller && m_rate == sample_rate)
            return *m_controller;
        // The old controller goes before the sample rate and the project change beneath it.
        m_controller.reset();
        m_rate = sample_rate;
        KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
        auto& project = m_project_handler->getProjectData();
        project.reset();
        auto& side = project.getSideRef(0);
        const int length = static_cast<int>(sample_rate) * track_seconds;
        for (int t = 0; t < tracks; ++t)
        {
            const juce::String name = "bench-" + juce::String(t);
            KV::Data::KvTrack track(name, name, 0, length);
            track.getAudioBufferRef().setSize(2, length);
            KV::Bench::fillProgramme(track.getAudioBufferRef(), static_cast<std::uint32_t>(t), sample_rate);
            // Effects are enabled before the track is handed to the side.
            enableAll(track.getEffectsContainerRef());
            side.addTrack(track);
        }
        enableAll(side.getEffectsContainerRef());
        m_controller = std::make_unique<KV::Audio::KvAudioController>();
        // Enters the state on the controller directly, not through a transition of the state
        // machine.
        m_controller->StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
        return *m_controller;
    }

private:
    KV::Lifecycle::KvComponent_MessageHandler m_message_handler;
    KV::Lifecycle::KvComponent_ErrorHandler m_error_handler;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KV::Lifecycle::KvComponent_TextTranslationHandler m_texts;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_dispatcher;
    KV::Lifecycle::KvComponent_StateMachine m_state_machine;
    std::unique_ptr<KV::Test::KvTestProjectHandler> m_project_handler;
    std::unique_ptr<KV::Audio::KvAudioDeviceHandler> m_devices;
    std::unique_ptr<KV::Audio::KvAudioController> m_controller;
    double m_rate = 0.0;
};

// BM_RenderBlock dereferences this without a check, so it must be set before the benchmarks run.
KvPlaybackBenchEnvironment* environment = nullptr;

void BM_RenderBlock(benchmark::State& state)
{
    const auto sample_rate = static_cast<double>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    auto& controller = environment->controllerAt(sample_rate);
    controller.setPlayheadPosition(0);
    controller.startPlayback();
    // One buffer serves all iterations: info points into it, and each block is rendered over the
    // previous one.
    juce::AudioBuffer<float> buffer(2, block);
    const juce::AudioSourceChannelInfo info(&buffer, 0, block);
    std::int64_t samples = 0;
    for (auto _ : state)
    {
        // The programme is finite while the iteration count is chosen by the library. Once
        // playback has ended it restarts from the beginning, with the clock paused so that the
        // restart isn't counted as rendering.
        if (!controller.isPlaying())
        {
            state.PauseTiming();
            controller.setPlayheadPosition(0);
            controller.startPlayback();
            state.ResumeTiming();
        }
        controller.getNextAudioBlock(info);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        samples += block;
    }
    // The controller may be reused by the next run, which sets the playhead and starts playback
    // itself.
    controller.stopPlayback();
    // Elapsed seconds divided by (samples * 1e-9): nanoseconds per sample.
    state.counters["ns_per_sample"] = benchmark::Counter(
        static_cast<double>(samples) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderBlock)
    ->Name("Playback/RenderBlock")
    ->ArgNames({"rate", "block"})
    ->Args({44100, 256})
    ->Args({44100, 512})
    ->Args({96000, 512})
    ->Args({192000, 1024})
    ->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return KV::Bench::runWithEnvironment(argc, argv, environment);
}
