// The groove scope per playback tick on the software GL of an X server: the
// vertex build of `update` and one frame (upload and draw) of a 900 x 770
// view moved on by a tick's samples, over zoom x play radius x sample rate x
// pitch. The tick is 60 ms.
// Run under an X server, e.g. xvfb-run -a with LIBGL_ALWAYS_SOFTWARE=1.
#include <benchmark/benchmark.h>

#include <JuceHeader.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "KvBenchComponents.h"

#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/KvWindowManagerAtoms.h"
#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "UserInterface/Sections/Scope/KvScopeGLComponent.h"

namespace
{
using Clock = std::chrono::steady_clock;

KV::UI::KvScopeGLComponent* view = nullptr;

using KV::Bench::pumpUntil;

// Turns enough to fill the picture around the play radius, 33 1/3 rpm.
// False when that groove would not fit in 1.5 GB (the 192 kHz zoom 50 cases
// need 1.2 GB).
bool makeGroove(double zoom, double radius, double rate, double pitch)
{
    const double half_width = 150.0 * (900.0 / 770.0) / zoom;
    const int turns = static_cast<int>(std::ceil(2.0 * half_width / pitch)) + 4;
    const int spr = static_cast<int>(std::lround(rate * 1.8));
    const double samples = static_cast<double>(turns) * spr;
    if (samples * 24.0 > 1.5e9)
        return false;
    const int n = static_cast<int>(samples);
    KV::Data::KvGrooveBuffer groove(n);
    groove.samples_per_revolution = spr;
    groove.sample_rate = rate;
    groove.start_radius = static_cast<float>(radius + pitch * (turns / 2));
    groove.audio_start_sample = (turns / 2) * spr;
    const float values[] = {0.0f, 0.0f, static_cast<float>(pitch), 0.02f};
    for (int c = 0; c < KV::Data::KvGrooveBuffer::kNumChannels; ++c)
        juce::FloatVectorOperations::fill(groove.getWritePointer(c), values[c], n);
    // A little wall motion, so that the colours change along the groove.
    for (int i = 0; i < n; ++i)
        groove.getWritePointer(0)[i] = 0.01f * std::sin(static_cast<float>(i) * 0.01f);
    groove.processRadius(0, n);
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
        std::abort();
    lock.getAccess().getCurrentSide().getGrooveBufferRef() = std::move(groove);
    return true;
}

// Args: zoom, play radius (mm), sample rate (Hz), pitch (µm).
void BM_ScopeTick(benchmark::State& state)
{
    const auto zoom = static_cast<float>(state.range(0));
    if (!makeGroove(zoom, static_cast<double>(state.range(1)), static_cast<double>(state.range(2)),
                    static_cast<double>(state.range(3)) / 1000.0))
    {
        state.SkipWithError("groove over 1.5 GB");
        return;
    }
    view->setZoomFactor(zoom);
    double build_ms = 0.0;
    double frame_ms = 0.0;
    // Every tick plays on by a tick's samples (the audio starting earlier and
    // later in turn), so each builds, sends and draws a new frame as in playback.
    const auto tick_samples = static_cast<int>(static_cast<double>(state.range(2)) * 0.06);
    bool ahead = false;
    auto shiftAudioStart = [](int samples)
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
            std::abort();
        lock.getAccess().getCurrentSide().getGrooveBufferRef().audio_start_sample -= samples;
    };
    for (auto _ : state)
    {
        state.PauseTiming();
        shiftAudioStart(ahead ? -tick_samples : tick_samples);
        ahead = !ahead;
        state.ResumeTiming();
        const auto start = Clock::now();
        view->update(KV::Data::KvAnalysisParameter::Width);
        build_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        view->requestFrameCapture();
        juce::Image frame;
        double render = 0.0;
        if (!pumpUntil(
                [&]
                {
                    frame = view->takeCapturedFrame(&render);
                    return frame.isValid();
                }))
        {
            state.SkipWithError("no frame");
            return;
        }
        frame_ms += render;
    }
    const double n = static_cast<double>(state.iterations());
    // The digest is of the frame at the groove's own play position.
    if (ahead)
        shiftAudioStart(-tick_samples);
    view->update(KV::Data::KvAnalysisParameter::Width);
    state.counters["vertices"] = static_cast<double>(view->getFrame().vertices.size());
    state.counters["turns"] = view->getFrame().turn_count;
    state.counters["build_ms"] = build_ms / n;
    state.counters["upload_draw_ms"] = frame_ms / n;
    state.counters["tick_ms"] = (build_ms + frame_ms) / n;
    // A faster build must give the same vertices.
    const auto& vertices = view->getFrame().vertices;
    state.SetLabel(("vertices " + juce::MD5(vertices.data(), vertices.size() * sizeof(KV::UI::KvGLVertex)).toHexString().substring(0, 12)).toStdString());
}
BENCHMARK(BM_ScopeTick)
    ->ArgsProduct({{50, 100, 200}, {60, 100, 146}, {44100, 96000, 192000}, {50, 130}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::cout << "skipped: no X server (run under xvfb-run -a)" << std::endl;
        return 0;
    }
    {
        KV::Bench::KvBenchComponents components(&KV::Main::prepareWindowManagerAtoms);
        auto holder = std::make_unique<KV::UI::KvScopeGLComponent>();
        holder->setSize(900, 770);
        holder->addToDesktop(0);
        holder->setVisible(true);
        view = holder.get();
        if (!pumpUntil([] { return view->hasShaderProgram(); }))
        {
            std::cerr << "no GL program (no X server or GL?)\n";
            return 1;
        }
        std::cout << "LP_NUM_THREADS=" << (std::getenv("LP_NUM_THREADS") != nullptr ? std::getenv("LP_NUM_THREADS") : "(unset)")
                  << ", hardware threads: " << juce::SystemStats::getNumCpus()
                  << ", CPU: " << juce::SystemStats::getCpuModel() << std::endl;
        benchmark::RunSpecifiedBenchmarks();
        view = nullptr;
        holder.reset();
    }
    benchmark::Shutdown();
    return 0;
}
