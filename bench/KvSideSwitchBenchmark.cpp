// A side switch in the main window, with two 20-minute 96 kHz sides (four
// five-minute tracks and an analog preview each) in memory under the default
// budget: the time from the click on a side (its switch event posted) to the
// waveform showing the new side whole (the layout state entered again, the
// waveform not busy, no overview of it still being made) and painted once.
// Each side has been shown once before, so a side kept in memory with its
// overviews is measured; the first showings (their overviews made) are
// reported apart. Target on the eight-core machine: 0.2 s. Needs an X server.
//
//   KV_BENCH_BUILD_DIR=build/release xvfb-run -a scripts/bench --benchmark_filter=SideSwitch
#include <benchmark/benchmark.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "KvBenchComponents.h"
#include "KvBenchSupport.h"

#include "Components/Lifecycle/KvPostInitActions.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/KvIProjectHandler.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/ProjectStateFlags.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "UserInterface/Sections/Waveform/KvWaveformSection.h"

namespace
{
using Clock = std::chrono::steady_clock;
using StateMachineClient::StateId;

constexpr double sample_rate = 96000.0;
constexpr int tracks_per_side = 4;
constexpr int track_samples = static_cast<int>(5 * 60 * sample_rate);
constexpr int side_samples = tracks_per_side * track_samples;

// Counts the entries into the layout state; told after the waveform.
class LayoutEntries : public KV::StateMachine::KvIStateMachineListener
{
public:
    void StateEntry(StateId state, StateMachineClient::EventPtr) override
    {
        if (state == StateId::DiscLayout)
            ++m_entries;
    }
    void StateExit(StateId, StateMachineClient::EventPtr) override {}
    int m_entries = 0;
};

KV::Main::MainComponent* main_component = nullptr;
LayoutEntries* entries = nullptr;
std::vector<double> first_showings_s;

int currentSide()
{
    return InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectHandler>()->getCurrentSideIndex();
}

// Selects the side as a click on it does and returns the seconds until the
// waveform shows it whole, painted; a negative value when it did not.
double showSide(int side)
{
    auto& waveform = main_component->getWaveformSection();
    auto& machine = *InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    juce::Image image(juce::Image::ARGB, waveform.getWidth(), waveform.getHeight(), true);
    const int entered = entries->m_entries;
    const auto begin = Clock::now();
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(side);
    const bool shown = KV::Bench::pumpUntil(
        [&] {
            return entries->m_entries > entered && machine.getCurrentState() == StateId::DiscLayout &&
                   currentSide() == side && !waveform.isBusy() && waveform.getPendingThumbnailJobs() == 0;
        },
        std::chrono::minutes(10));
    juce::Graphics g(image);
    waveform.paintEntireComponent(g, false);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return shown && waveform.getTotalSamples() == side_samples ? seconds : -1.0;
}

// Both sides in memory, each of four tracks of programme material and an
// analog preview of the side's length.
bool buildSides()
{
    KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
        return false;
    auto& project = lock.getAccess().getProjectData();
    for (int s = 0; s < 2; ++s)
    {
        auto& side = s == 0 ? project.getSideRef(0) : project.addSide();
        for (int t = 0; t < tracks_per_side; ++t)
        {
            auto& track = side.addTrack(KV::Data::KvTrack("master", "Track " + juce::String(t + 1),
                                                          t * track_samples, track_samples));
            track.getAudioBufferRef().setSize(2, track_samples);
            KV::Bench::fillProgramme(track.getAudioBufferRef(), static_cast<std::uint32_t>(s * tracks_per_side + t + 1),
                                     sample_rate);
        }
        auto& preview = side.getPreviewBufferRef();
        preview.resizeKeeping(side_samples);
        for (int channel = 0; channel < 2; ++channel)
        {
            float* values = preview.getWritePointer(channel);
            for (int i = 0; i < side_samples; ++i)
                values[i] = static_cast<float>((i * 7 + channel + s) % 8191) * 1e-4f - 0.4f;
        }
    }
    auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    state->addFlag(KV::ProjectHandling::ProjectStateFlags::HasTrackData);
    return true;
}

bool bothSidesInMemory()
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        return false;
    const auto& sides = lock.getAccess().getProjectDataConst().getSidesRefConst();
    return std::all_of(sides.begin(), sides.end(), [](const KV::Data::KvSide& side) { return side.isDataInMemory(); });
}

void report(benchmark::State& state, std::vector<double> seconds)
{
    if (seconds.empty())
        return;
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = 1000.0 * seconds[seconds.size() / 2];
    state.counters["min_ms"] = 1000.0 * seconds.front();
    state.counters["max_ms"] = 1000.0 * seconds.back();
}

// Side B, then A, then B again: each kept in memory and shown before.
void BM_SideSwitchKeptInMemory(benchmark::State& state)
{
    std::vector<double> times;
    int side = currentSide();
    for (auto _ : state)
    {
        side = 1 - side;
        const double seconds = showSide(side);
        if (seconds < 0.0)
        {
            state.SkipWithError("the side was not shown");
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    if (!bothSidesInMemory())
        state.SkipWithError("a side left memory: the budget does not hold both");
    report(state, times);
    state.counters["peak_GiB"] = KV::Bench::peakMemoryGiB();
}
BENCHMARK(BM_SideSwitchKeptInMemory)->UseManualTime()->Iterations(12)->Unit(benchmark::kMillisecond);

// Each side's first showing, measured before the benchmarks.
void BM_SideSwitchFirstShowing(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.0);
    report(state, first_showings_s);
}
BENCHMARK(BM_SideSwitchFirstShowing)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

// The real components on a fresh home and the Null audio device, with the
// main component (not on screen) reacting to the switches as in the window.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The main component opens the display.
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::printf("skipped: no X server (run under xvfb-run -a)\n");
        return 0;
    }
    int result = 0;
    {
        KV::Bench::KvBenchComponents components;
        KV::Bench::quietLogs();
        KV::Main::MainComponent main;
        main.setSize(1280, 853);
        main_component = &main;
        LayoutEntries layout_entries;
        entries = &layout_entries;
        KV::Lifecycle::KvPostInitActions(&main).postProjectNew();
        auto& machine = *InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
        if (!KV::Bench::pumpUntil([&] { return machine.getCurrentState() == StateId::DiscLayout && main.isIdle(); }) ||
            !buildSides())
        {
            std::fprintf(stderr, "The project could not be set up.\n");
            result = 1;
        }
        // Side A, then side B, shown for the first time: their overviews are made.
        for (const int side : {0, 1})
            if (result == 0)
            {
                const double seconds = showSide(side);
                first_showings_s.push_back(seconds);
                std::printf("First showing of side %c: %.2f s\n", 'A' + side, seconds);
                if (seconds < 0.0)
                    result = 1;
            }
        if (result == 0)
            benchmark::RunSpecifiedBenchmarks();
        entries = nullptr;
        main_component = nullptr;
    }
    benchmark::Shutdown();
    return result;
}
