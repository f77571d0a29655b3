// The lathe master export of one 20-minute side at 96 kHz (four tracks of five
// minutes, a gain on the side and on each track, WAV 24), merged into one
// file and one file per track. The export runs on a worker; its end is told
// on the message thread, which the benchmark runs until then. Reports the
// time and the process's peak memory.
//
//   scripts/bench --benchmark_filter=LatheMaster
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KvBenchComponents.h"
#include "KvBenchSupport.h"

#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "UserInterface/Windows/Export/KvExportDialogLatheMaster.h"
#include "Source/Components/ProjectHandling/KvUserInteractionTestDouble.h"

namespace
{
constexpr double sample_rate = 96000.0;
constexpr int tracks = 4;
constexpr int track_samples = static_cast<int>(5 * 60 * sample_rate);

juce::File export_root;
// Records the completion message, which ends each export.
std::shared_ptr<KV::Test::KvUserInteractionTestDouble> user;
// Peak memory once the project holds the side's audio.
double project_gib = 0.0;

void enableGain(KV::Data::KvAudioEffectsContainer& effects, double decibels)
{
    auto gain = effects.getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
    gain->AudioGain.set(units::KV::level::pseudo_dB_t(decibels), Orlisk::Typewrapper::ChangeOptions::None,
                        Orlisk::Typewrapper::ChangeSource::Setter);
    gain->EffectEnabled.set(true, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
}

// One side of four five-minute tracks of programme material.
void buildSide()
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
        return;
    auto& side = lock.getAccess().getProjectData().getSidesRef().front();
    enableGain(side.getEffectsContainerRef(), 3.0);
    for (int t = 0; t < tracks; ++t)
    {
        auto& track = side.addTrack(KV::Data::KvTrack("master", "Track " + juce::String(t + 1),
                                                      t * track_samples, track_samples));
        track.getAudioBufferRef().setSize(2, track_samples);
        KV::Bench::fillProgramme(track.getAudioBufferRef(), static_cast<std::uint32_t>(t + 1), sample_rate);
        enableGain(track.getEffectsContainerRef(), -3.0);
    }
}

void BM_LatheMasterExport(benchmark::State& state)
{
    const bool merge = state.range(0) != 0;
    for (auto _ : state)
    {
        KV::UI::KvExportDialogLatheMaster page;
        page.settings().m_export_path.set(export_root, Orlisk::Typewrapper::ChangeOptions::None,
                                          Orlisk::Typewrapper::ChangeSource::Setter);
        page.settings().m_export_merge_tracks.set(merge, Orlisk::Typewrapper::ChangeOptions::None,
                                                  Orlisk::Typewrapper::ChangeSource::Setter);
        page.settings().m_export_audio_format.set(KV::Data::KvExportAudioFormat::WAV24,
                                                  Orlisk::Typewrapper::ChangeOptions::None,
                                                  Orlisk::Typewrapper::ChangeSource::Setter);
        const auto told = user->questions().size();
        if (!page.exportLatheMaster(false))
        {
            state.SkipWithError("the export did not start");
            break;
        }
        // Bounded: a benchmark that goes wrong stops instead of hanging.
        if (!KV::Bench::pumpUntil([&] { return user->questions().size() != told; }, std::chrono::minutes(10)))
        {
            state.SkipWithError("the export did not end");
            break;
        }
        state.PauseTiming();
        for (const auto& folder : export_root.findChildFiles(juce::File::findDirectories, false))
            folder.deleteRecursively();
        state.ResumeTiming();
    }
    state.counters["peak_GiB"] = KV::Bench::peakMemoryGiB();
    state.counters["project_GiB"] = project_gib;
    state.SetLabel(merge ? "merged" : "per track");
}
BENCHMARK(BM_LatheMasterExport)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kSecond);
} // namespace

// The real components on a fresh home and the Null audio device.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    {
        KV::Bench::KvBenchComponents components;
        // The completion message is recorded, not shown: no window opens.
        user = std::make_shared<KV::Test::KvUserInteractionTestDouble>();
        const auto previous = KV::UI::KvIUserInteraction::setUserInteraction(user);
        KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
        export_root = components.home().getChildFile("exports");
        export_root.createDirectory();
        buildSide();
        project_gib = KV::Bench::peakMemoryGiB();
        benchmark::RunSpecifiedBenchmarks();
        KV::UI::KvIUserInteraction::setUserInteraction(previous);
        user.reset();
    }
    benchmark::Shutdown();
    return 0;
}
