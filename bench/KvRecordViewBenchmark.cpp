// The record view with a 20-minute side (1.2 million analysis records) on
// the software GL of an X server: loading the vertices, back-to-back groove
// pictures at three sizes (upload, draw, read-back and copy apart, with the
// longest stall of a 1 ms message-thread heartbeat), and one timer tick of
// the turning disc (update and paint). Targets on two cores: at least two
// pictures per second at 505 px, no stall over 500 ms, under 10 ms per tick.
// Run under an X server, e.g. xvfb-run -a with LIBGL_ALWAYS_SOFTWARE=1.
#include <benchmark/benchmark.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "KvBenchComponents.h"

#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Main/KvWindowManagerAtoms.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Sections/Record/KvRecordSection.h"
#include "UserInterface/Sections/Record/RenderComponent.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The renderer and the section as the main window holds them.
class RecordView : public juce::Component
{
public:
    RecordView()
    {
        addAndMakeVisible(renderer);
        addAndMakeVisible(section);
    }
    void resized() override
    {
        renderer.setBounds(0, 0, 1, 1);
        section.setBounds(getLocalBounds());
    }
    KV::UI::RenderComponent renderer;
    KV::UI::KvRecordSection section{renderer};
};

RecordView* view = nullptr;

long peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

using KV::Bench::pumpUntil;

// A deterministic 20-minute side: one record per millisecond, the groove
// turning inwards from 146 mm at 0.1 mm per revolution, values swinging slowly.
void makeSide()
{
    constexpr int count = 20 * 60 * 1000;
    KV::Data::KvAnalysisBuffer records;
    records.ensureStorageAllocated(count);
    for (int i = 0; i < count; ++i)
    {
        KV::Data::KvAnalysisBlock block;
        block.block_start = 44 * i;
        block.average_radius = 146.0f - 0.1f * static_cast<float>(i) / 1800.0f;
        const float swing = 0.5f + 0.5f * std::sin(static_cast<float>(i) * 0.0007f);
        block.min_width = 0.03f + 0.06f * swing;
        block.max_half_width = 0.5f * block.min_width;
        block.min_land = i >= count - 1800 ? std::numeric_limits<float>::infinity() : 0.01f + 0.05f * swing;
        block.max_velocity = 20.0f * swing;
        records.add(block);
    }
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Write))
        std::abort();
    auto& side = lock.getAccess().getCurrentSide();
    side.getAnalysisBufferRef() = std::move(records);
    side.getGrooveBufferRef().audio_start_sample = 0;
}

// Posts to the message thread every millisecond from its own thread and
// keeps the longest wait until a post ran.
class Heartbeat : private juce::HighResolutionTimer
{
public:
    Heartbeat() { startTimer(1); }
    ~Heartbeat() override { stopTimer(); }
    double takeLongestMs() { return static_cast<double>(m_longest_us.exchange(0)) / 1000.0; }

private:
    void hiResTimerCallback() override
    {
        const auto posted = Clock::now();
        juce::MessageManager::callAsync(
            [this, posted, alive = m_alive]
            {
                if (!alive->load())
                    return;
                const auto waited =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - posted).count();
                long long seen = m_longest_us.load();
                while (waited > seen && !m_longest_us.compare_exchange_weak(seen, waited))
                {
                }
            });
    }

public:
    void stop()
    {
        stopTimer();
        m_alive->store(false);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<long long> m_longest_us{0};
};

void BM_LoadData(benchmark::State& state)
{
    const auto parameter = static_cast<KV::Data::KvAnalysisParameter>(state.range(0));
    for (auto _ : state)
        view->renderer.loadData(parameter);
    state.counters["vertices"] = static_cast<double>(view->renderer.getVertices().size());
}
BENCHMARK(BM_LoadData)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderPicture(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    view->renderer.loadData(KV::Data::KvAnalysisParameter::Width);
    juce::Image picture;
    KV::UI::RenderComponent::RenderTimings sum;
    Heartbeat heartbeat;
    for (auto _ : state)
    {
        picture = juce::Image();
        view->renderer.renderToImage(&picture, size, size);
        if (!pumpUntil([&] { return picture.isValid(); }))
        {
            state.SkipWithError("no picture");
            break;
        }
        const auto timings = view->renderer.getLastRenderTimings();
        sum.upload_ms += timings.upload_ms;
        sum.draw_ms += timings.draw_ms;
        sum.read_back_ms += timings.read_back_ms;
        sum.copy_ms += timings.copy_ms;
    }
    heartbeat.stop();
    const double n = static_cast<double>(state.iterations());
    state.counters["pictures_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["upload_ms"] = sum.upload_ms / n;
    state.counters["draw_ms"] = sum.draw_ms / n;
    state.counters["read_back_ms"] = sum.read_back_ms / n;
    state.counters["copy_ms"] = sum.copy_ms / n;
    state.counters["longest_stall_ms"] = heartbeat.takeLongestMs();
}
BENCHMARK(BM_RenderPicture)->Arg(505)->Arg(1080)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// One timer tick while playing: the angles from the play position and the
// repaint of the section (record, groove picture and arm, all turned).
void BM_TickUpdateAndPaint(benchmark::State& state)
{
    juce::Image canvas(juce::Image::ARGB, view->section.getWidth(), view->section.getHeight(), true);
    for (auto _ : state)
    {
        view->section.update();
        juce::Graphics g(canvas);
        view->section.paintEntireComponent(g, false);
    }
    state.counters["groove_picture_px"] = view->section.getGrooveImage().getWidth();
}
BENCHMARK(BM_TickUpdateAndPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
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
        KV::Audio::KvSampleRateHandler::setSampleRate(44100.0);
        makeSide();
        auto holder = std::make_unique<RecordView>();
        holder->setSize(590, 505);
        holder->addToDesktop(0);
        holder->setVisible(true);
        view = holder.get();
        if (!pumpUntil([] { return view->renderer.hasShaderProgram(); }))
        {
            std::cerr << "no GL program (no X server or GL?)\n";
            return 1;
        }
        std::cout << "OpenGL: " << view->renderer.getGLVersionText() << "\nLP_NUM_THREADS="
                  << (std::getenv("LP_NUM_THREADS") != nullptr ? std::getenv("LP_NUM_THREADS") : "(unset)")
                  << "\nhardware threads: " << juce::SystemStats::getNumCpus() << ", CPU: "
                  << juce::SystemStats::getCpuModel() << std::endl;
        // The disc turning with a picture shown.
        auto& state = *InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
        state.addFlag(KV::ProjectHandling::ProjectStateFlags::HasAnalysisData);
        view->section.StateEntry(StateMachineClient::StateId::DiscLayout, nullptr);
        pumpUntil([] { return view->section.isGrooveRendered(); });
        std::cout << "peak resident memory with the side loaded and one picture: " << peakResidentMegabytes()
                  << " MB" << std::endl;
        benchmark::RunSpecifiedBenchmarks();
        std::cout << "peak resident memory at the end: " << peakResidentMegabytes() << " MB" << std::endl;
        view = nullptr;
        holder.reset();
    }
    benchmark::Shutdown();
    return 0;
}
