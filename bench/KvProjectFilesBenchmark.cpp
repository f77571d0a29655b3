// Saving and loading a project bundle through the save and load handlers on
// the real thread pool: two sides of 20 minutes at 96 kHz, one 24-bit master
// file per side. Reports seconds per save or load and the process's peak memory.
// The argument is the minutes per side (1 for a quick check).
//
//   KV_BENCH_BUILD_DIR=build/bench-run scripts/bench --benchmark_filter=ProjectFiles

#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include "KvBenchSupport.h"

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectLoadHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectSaveHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"
#include "Infrastructure/Messaging/KvComponent_MessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"
#include "Source/Components/FileHandlers/ProjectFiles/KvWorkingDirectoryProjectHandler.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
// Far beyond a save or load of the largest project measured here.
constexpr std::chrono::minutes WorkLimit{10};

constexpr double sample_rate = 96000.0;
constexpr int sides = 2;

// The application's services while it runs, with the temporary data folder
// below a bench folder that is removed afterwards.
class KvProjectFilesBenchEnvironment
{
public:
    KvProjectFilesBenchEnvironment()
    {
        KV::Bench::prepareRunningApplication();
        KV::Messaging::KvMessageHandler::setFlags(1);
        ::setenv("XDG_CACHE_HOME", m_folder.getChildFile("cache").getFullPathName().toRawUTF8(), 1);
        m_message_handler.create();
        m_error_handler.create();
        m_texts.create();
        m_dispatcher.create();
        KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
        m_pool.create();
        m_files = std::make_unique<KvProjectFileHandler>();
        m_project_handler = std::make_unique<KV::Test::KvWorkingDirectoryProjectHandler>(*m_files);
    }

    ~KvProjectFilesBenchEnvironment()
    {
        m_project_handler.reset();
        m_files.reset();
        m_pool.destroy();
        m_dispatcher.destroy();
        m_texts.destroy();
        m_error_handler.destroy();
        m_message_handler.destroy();
        m_folder.deleteRecursively();
    }

    // A new project whose sides each hold one track of `minutes` from a master
    // file in the working directory, as adding files leaves it.
    void buildProject(int minutes)
    {
        m_files->resetForNewProject();
        auto& project = m_project_handler->getProjectData();
        project.reset();
        const int length = static_cast<int>(sample_rate) * 60 * minutes;
        for (int s = 0; s < sides; ++s)
        {
            const juce::String name = juce::Uuid().toString();
            {
                juce::AudioBuffer<float> audio(2, length);
                KV::Bench::fillProgramme(audio, static_cast<std::uint32_t>(s), sample_rate);
                const juce::File file = m_files->getWorkingDirectory().getChildFile(name);
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> writer(
                    wav.createWriterFor(file.createOutputStream().release(), sample_rate, 2, 24, {}, 0));
                writer->writeFromAudioSampleBuffer(audio, 0, length);
            }
            auto& side = s == 0 ? project.getSideRef(0) : project.addSide();
            KV::Data::KvTrack track(name, "Side " + juce::String(s + 1), 0, length);
            track.readMasterFile();
            side.addTrack(track);
        }
    }

    juce::File bundle() const { return m_folder.getChildFile("bench.groove"); }

    // Runs the work on a thread of its own, as the state machine's actions run.
    template <class F>
    double timed(F work)
    {
        const auto begin = Clock::now();
        std::promise<void> done;
        auto finished = done.get_future();
        std::thread thread([&] {
            work();
            done.set_value();
        });
        // A save or load that hangs ends the run with a message instead of
        // holding it for ever.
        if (finished.wait_for(WorkLimit) != std::future_status::ready)
        {
            std::fprintf(stderr, "The project file work did not end within %lld minutes.\n",
                         static_cast<long long>(WorkLimit.count()));
            std::abort();
        }
        thread.join();
        return std::chrono::duration<double>(Clock::now() - begin).count();
    }

    bool save()
    {
        KV::FileHandling::KvProjectSaveHandler handler(m_files.get());
        return handler.saveProjectBundle(bundle());
    }

    bool load()
    {
        m_files->resetForNewProject();
        m_project_handler->getProjectData().reset();
        // As the project handler's load does: the load's jobs write the records
        // on a worker thread, so the lock is not tied to this thread.
        const KV::ProjectHandling::KvProjectDataLock lock(
            KV::ProjectHandling::LockFlags::AccessWrite | KV::ProjectHandling::LockFlags::NoThreadIdAccounting,
            KV_SOURCE_LOCATION);
        KV::FileHandling::KvProjectLoadHandler handler(m_files.get());
        return handler.load(bundle());
    }

private:
    juce::File m_folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getChildFile("kv_bench_projectfiles_" + juce::Uuid().toString());
    KV::Lifecycle::KvComponent_MessageHandler m_message_handler;
    KV::Lifecycle::KvComponent_ErrorHandler m_error_handler;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KV::Lifecycle::KvComponent_TextTranslationHandler m_texts;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_dispatcher;
    KV::Lifecycle::KvComponent_ThreadPool m_pool;
    std::unique_ptr<KvProjectFileHandler> m_files;
    std::unique_ptr<KV::Test::KvWorkingDirectoryProjectHandler> m_project_handler;
};

KvProjectFilesBenchEnvironment* environment = nullptr;

void BM_ProjectSave(benchmark::State& state)
{
    environment->buildProject(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        bool saved = false;
        state.SetIterationTime(environment->timed([&] { saved = environment->save(); }));
        if (!saved)
        {
            state.SkipWithError("the save failed");
            return;
        }
    }
    state.counters["bundle_GiB"] = static_cast<double>(environment->bundle().getSize()) / (1024.0 * 1024.0 * 1024.0);
    state.counters["peak_GiB"] = KV::Bench::peakMemoryGiB();
}

void BM_ProjectLoad(benchmark::State& state)
{
    environment->buildProject(static_cast<int>(state.range(0)));
    bool ready = false;
    environment->timed([&] { ready = environment->save(); });
    if (!ready)
    {
        state.SkipWithError("the save before the load failed");
        return;
    }
    for (auto _ : state)
    {
        bool loaded = false;
        state.SetIterationTime(environment->timed([&] { loaded = environment->load(); }));
        if (!loaded)
        {
            state.SkipWithError("the load failed");
            return;
        }
    }
    state.counters["peak_GiB"] = KV::Bench::peakMemoryGiB();
}

BENCHMARK(BM_ProjectSave)->Name("ProjectFiles/Save/MinutesPerSide")->Arg(20)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_ProjectLoad)->Name("ProjectFiles/Load/MinutesPerSide")->Arg(20)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kSecond)->Iterations(2);
} // namespace

int main(int argc, char** argv)
{
    return KV::Bench::runWithEnvironment(argc, argv, environment);
}
