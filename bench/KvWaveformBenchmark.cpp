// The waveform strip of the main window (1190 x 215) over a 20-minute 48 kHz
// stereo side with 30 tracks and 500 issues: time to both digital-master
// thumbnails with the longest stall of the message thread meanwhile, and the
// paint time (median, p95) in the overview and zoomed in, with the detailed
// thumbnail still loading and loaded. Target on 2 cores: paint under 16 ms.
#include <benchmark/benchmark.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "KvBenchComponents.h"

#include "Components/ProjectData/Issues/KvIssue.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/ProjectHandling/ProjectStateFlags.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "StateMachine/StateEventObject.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Appearance/KvLookAndFeel.h"
#include "UserInterface/Sections/Waveform/KvWaveformSection.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

// Builds a synthetic side in memory, has the strip generate its thumbnails while it is being
// painted, then times paints of the finished strip. The order in main matters: buildSide fills the
// project, generateThumbnails collects the paints made during loading, and only then does Google
// Benchmark run the registered functions. Those functions receive nothing but a benchmark::State,
// so the strip and the loading times reach them through two file-level variables. The code here
// runs on the main thread, which is also the message thread whose stalls are timed.
constexpr double bench_rate = 48000.0;
// Samples per channel: 20 * 60 * 48000 = 57600000. It divides evenly by the 30 tracks (1920000
// samples, 40 s each) and by the 500 issues (one every 115200 samples, 2.4 s).
constexpr int bench_total = 57600000;
constexpr int bench_tracks = 30;
constexpr int bench_issues = 500;

// Points at a local of main, so it is valid only while that strip's block is open; the benchmarks
// have to run inside it.
KV::UI::KvWaveformSection* section = nullptr;
std::vector<double> loading_paints_ms;

// The graphics context is made before the clock starts, so only the strip's own painting is timed.
// The strip paints straight into the image and needs no window.
double paintOnce(juce::Image& image)
{
    juce::Graphics g(image);
    const auto begin = Clock::now();
    section->paintEntireComponent(g, false);
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// Takes the times by value because it sorts them; the caller's list keeps its order. An empty list
// adds no counters.
void report(benchmark::State& state, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    // Index of the 95th percentile in the sorted list: 200 paints give 200 * 95 / 100 = 190, a
    // single paint gives 0.
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}

void paintBenchmark(benchmark::State& state, bool zoomed)
{
    // The generation leaves the strip zoomed in by 40 steps, so both variants first return to the
    // same starting view. Without this call the overview numbers would depend on what ran before.
    section->zoom(true, true);
    if (zoomed)
        for (int i = 0; i < 40; ++i)
            section->zoom(true, false);
    juce::Image image(juce::Image::ARGB, section->getWidth(), section->getHeight(), true);
    std::vector<double> times;
    for (auto _ : state)
    {
        const double ms = paintOnce(image);
        // Google Benchmark expects manual times in seconds, while the counters are kept in
        // milliseconds.
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    report(state, times);
}

void BM_PaintOverview(benchmark::State& state)
{
    paintBenchmark(state, false);
}
BENCHMARK(BM_PaintOverview)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_PaintZoomedDetailedLoaded(benchmark::State& state)
{
    paintBenchmark(state, true);
}
BENCHMARK(BM_PaintZoomedDetailedLoaded)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Painted while the thumbnail jobs ran (measured before the benchmarks).
void BM_PaintZoomedDetailedLoading(benchmark::State& state)
{
    // The paints were timed earlier, so the single iteration reports zero time and the result is
    // in the counters. The loop still has to run for the benchmark to count as executed.
    for (auto _ : state)
        state.SetIterationTime(0.0);
    report(state, loading_paints_ms);
    state.counters["paints"] = static_cast<double>(loading_paints_ms.size());
}
BENCHMARK(BM_PaintZoomedDetailedLoading)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void buildSide()
{
    KV::Audio::KvSampleRateHandler::setSampleRate(bench_rate);
    // Held for writing until the function returns, so the tracks and the issues go in under one
    // lock.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessWrite, KV_SOURCE_LOCATION);
    auto& side = lock.getAccess().getCurrentSide();
    const int per_track = bench_total / bench_tracks;
    for (int t = 0; t < bench_tracks; ++t)
    {
        auto& track = side.addTrack(KV::Data::KvTrack({}, "Track " + juce::String(t + 1), 0, per_track));
        auto& audio = track.getAudioBufferRef();
        audio.setSize(2, per_track);
        for (int i = 0; i < per_track; ++i)
        {
            // Time runs on across the tracks: track 1 starts at 40 s, not at 0. The fast sine is
            // about 400 Hz (2513 / 2 pi) and the slow one swells it with a period of about 31 s,
            // so the waveform has a changing outline to draw.
            const double seconds = (static_cast<double>(t) * per_track + i) / bench_rate;
            const auto value = static_cast<float>(0.8 * std::sin(seconds * 0.2) * std::sin(seconds * 2513.0));
            audio.setSample(0, i, value);
            audio.setSample(1, i, -value);
        }
    }
    auto& issues = side.getIssueContainerRef().getIssuesRef()[KV::Data::KvAnalysisParameter::Velocity];
    for (int n = 0; n < bench_issues; ++n)
    {
        KV::Data::KvIssue issue;
        issue.m_parameter.set(KV::Data::KvAnalysisParameter::Velocity, ChangeOptions::None, ChangeSource::Setter);
        issue.m_level.set(n % 3 == 0 ? KV::Data::KvIssueLevel::Error : KV::Data::KvIssueLevel::Warning,
                          ChangeOptions::None, ChangeSource::Setter);
        // Multiplied in 64 bits, since 499 * 57600000 is about 28.7e9 and overflows an int. The
        // last issue starts at 57484800 and stops 4800 samples (0.1 s) later, still inside the
        // side.
        const int start = static_cast<int>(static_cast<long long>(n) * bench_total / bench_issues);
        issue.m_start_sample.set(start, ChangeOptions::None, ChangeSource::Setter);
        issue.m_stop_sample.set(start + 4800, ChangeOptions::None, ChangeSource::Setter);
        issues.push_back(issue);
    }
}

// Generates both master thumbnails as the layout state's entry does, painting
// the zoomed view every 20 ms meanwhile; returns the time to the last job's
// report and the longest gap between 1 ms timer calls on the message thread.
void generateThumbnails(double& seconds, double& longest_stall_ms)
{
    // JUCE timers call back on the message thread, so a long gap between two calls means that
    // something kept this thread busy. Paints made by the loop below count too, as they run on the
    // same thread.
    struct Probe : juce::Timer
    {
        Clock::time_point last = Clock::now();
        Clock::time_point origin = Clock::now();
        double longest = 0.0;
        double longest_at = 0.0;
        void timerCallback() override
        {
            const auto now = Clock::now();
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            if (gap > longest)
            {
                longest = gap;
                longest_at = std::chrono::duration<double, std::milli>(now - origin).count();
            }
            last = now;
        }
    } probe;
    const auto event = std::make_shared<Orlisk::Lib::StateMachine::StateEventObject<StateMachineClient::EventId::LoadProject>>();
    const auto begin = Clock::now();
    section->StateExit(StateMachineClient::StateId::DiscLayout, event);
    section->StateEntry(StateMachineClient::StateId::DiscLayout, event);
    // The gap count starts after the state calls, so the time spent inside them is no stall,
    // whereas origin keeps the earlier begin and the reported position includes them.
    probe.last = Clock::now();
    probe.origin = begin;
    probe.startTimer(1);
    for (int i = 0; i < 40; ++i)
        section->zoom(true, false);
    juce::Image image(juce::Image::ARGB, section->getWidth(), section->getHeight(), true);
    // Due at once, so the first paint follows the first dispatch slice.
    auto next_paint = Clock::now();
    // Ends when no job is pending, or after ten minutes so that a stuck job cannot hang the
    // program; in that case the time returned is about 600 s.
    while (section->getPendingThumbnailJobs() > 0 && Clock::now() - begin < std::chrono::minutes(10))
    {
        // Timer calls and messages are delivered only in here. Short slices of 2 ms let the loop
        // check the jobs and the next paint often.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        if (Clock::now() >= next_paint)
        {
            loading_paints_ms.push_back(paintOnce(image));
            // Counted from the end of the paint, so a paint of 10 ms makes the interval about 30
            // ms and slow paints cannot pile up.
            next_paint = Clock::now() + std::chrono::milliseconds(20);
            // The strip's first paint loads its fonts' glyphs once; the jobs' effect is what follows.
            if (loading_paints_ms.size() == 1)
            {
                std::printf("First paint of the strip: %.1f ms\n", loading_paints_ms.front());
                // Drops the gaps measured so far, including the 40 zoom steps and the first paint
                // itself.
                probe.longest = 0.0;
                probe.last = Clock::now();
            }
        }
    }
    seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    probe.stopTimer();
    longest_stall_ms = probe.longest;
    std::printf("Longest stall ended %.0f ms after the start of the generation\n", probe.longest_at);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    {
        // Declared first and so destroyed last, after the look and feel and the strip that are
        // used on top of it.
        KV::Bench::KvBenchComponents components;
        KV::UI::KvLookAndFeel look_and_feel;
        juce::LookAndFeel::setDefaultLookAndFeel(&look_and_feel);
        buildSide();
        auto* state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
        state->addFlag(KV::ProjectHandling::ProjectStateFlags::HasTrackData);
        // The same parameter that buildSide files its issues under.
        state->setAnalysisParameter(KV::Data::KvAnalysisParameter::Velocity);
        {
            KV::UI::KvWaveformSection strip;
            strip.setBounds(0, 0, 1190, 215);
            section = &strip;
            double seconds = 0.0;
            double stall = 0.0;
            // Has to come before the benchmarks: it fills the loading paints, and the other two
            // benchmarks count on finished thumbnails.
            generateThumbnails(seconds, stall);
            std::printf("Both master thumbnails of a 20-minute 48 kHz side: %.2f s; longest message-thread stall "
                        "meanwhile: %.1f ms\n",
                        seconds, stall);
            benchmark::RunSpecifiedBenchmarks();
            section = nullptr;
        }
        // JUCE keeps only a pointer to the default look and feel, so it is cleared before the
        // local object goes away.
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    benchmark::Shutdown();
    return 0;
}
