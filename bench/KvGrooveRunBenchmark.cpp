// The whole groove run (layout, analysis, preview of every side) on the real
// thread pool, as multiples of real time, with the run's phases and the
// process's peak memory. One side of 20 minutes at 96 kHz, and two such sides.
// Then a double album: four such sides generated, each selected in turn (the
// sides the memory budget cannot keep leave memory); KV_BENCH_SIDE_MINUTES
// runs it with shorter sides, KV_BENCH_COLD_CACHE=1 with every selection
// read from the disk. KV_SIDE_MEMORY_BUDGET sets the budget (default: half
// the physical memory). Last, one side of that length selected with its data
// file in the file cache, with the file's checksums checked and without.
//
//   KV_BENCH_BUILD_DIR=build/bench-run scripts/bench --benchmark_filter=GrooveRun

#include <benchmark/benchmark.h>

#include <JuceHeader.h>
#include <juce_cryptography/juce_cryptography.h>

#include "KvBenchSupport.h"

#include "Components/Lifecycle/KvStartupHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Sides/KvSideMemoryBudget.h"
#include "Components/ProjectData/Typewrapper/KvComponent_ProjectDataChangeNotificationDispatcher.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvComponent_ErrorHandler.h"
#include "Infrastructure/Messaging/KvComponent_MessageHandler.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"
#include "Logging/KvLog.h"
#include "SignalProcessing/Layout/Handler/KvGrooveProcessingHandler.h"
#include "SignalProcessing/Layout/Handler/KvGrooveProcessingSteps.h"
#include "Source/Components/ProjectHandling/KvTestProjectHandler.h"
#include "Utilities/FinalAction.h"
#include "Utilities/Singleton.h"
#include "Utilities/SystemMemory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using KV::ProjectHandling::ProjectStateFlags;
using KV::SignalProcessing::KvGrooveProcessingHandler;
using Clock = std::chrono::steady_clock;

constexpr double sample_rate = 96000.0;
constexpr int tracks_per_side = 4;
constexpr int track_seconds = 300; // 4 x 5 min = 20 min per side

// No data yet: every job of a run does its work.
class KvBenchProjectState : public KV::ProjectHandling::KvIProjectState
{
public:
    void clearFlags() override { m_flags = 0; }
    bool hasFlags(ProjectStateFlags mask) const override { return (m_flags.load() & mask) == mask; }
    void addFlag(ProjectStateFlags flag) override { m_flags |= flag; }
    void removeFlag(ProjectStateFlags flag) override { m_flags &= ~static_cast<std::uint32_t>(flag); }
    void setAnalysisParameter(KV::Data::KvAnalysisParameter) override {}
    KV::Data::KvAnalysisParameter getAnalysisParameter() const override { return KV::Data::KvAnalysisParameter::Velocity; }

private:
    std::atomic<std::uint32_t> m_flags{0};
};

// The real steps, with the wall time each kind of job spent, summed over sides.
class KvTimedSteps : public KV::SignalProcessing::KvGrooveProcessingSteps
{
public:
    enum Phase
    {
        Layout,
        Analysis,
        Preview,
        Release,
        PhaseCount
    };

    void layoutSide(int side, KV::ThreadPool::KvJobControlObject& control) override
    {
        timed(Layout, [&] { KvGrooveProcessingSteps::layoutSide(side, control); });
    }
    void analyseSide(int side, KV::ThreadPool::KvJobControlObject& control) override
    {
        timed(Analysis, [&] { KvGrooveProcessingSteps::analyseSide(side, control); });
    }
    void previewSide(int side, KV::ThreadPool::KvJobControlObject& control) override
    {
        timed(Preview, [&] { KvGrooveProcessingSteps::previewSide(side, control); });
    }

    // Sides leaving memory as the budget needs the room, and the data files
    // written for sides that stay when not all sides fit the budget.
    void releaseSides(const std::vector<int>& sides) override
    {
        timed(Release, [&] { KvGrooveProcessingSteps::releaseSides(sides); });
    }
    void writeSideDataCopy(int side) override
    {
        timed(Release, [&] { KvGrooveProcessingSteps::writeSideDataCopy(side); });
    }

    double seconds(Phase phase) const { return m_nanoseconds[phase].load() / 1e9; }
    void reset()
    {
        for (auto& value : m_nanoseconds)
            value = 0;
    }

private:
    template <class F>
    void timed(Phase phase, F work)
    {
        const auto begin = Clock::now();
        work();
        m_nanoseconds[phase] += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
    }

    std::atomic<std::int64_t> m_nanoseconds[PhaseCount]{};
};

// Messaging, configuration, texts, change notification, the project handler
// with its records, the project state and the thread pool, as the
// application has them while it runs.
class KvGrooveRunBenchEnvironment
{
public:
    KvGrooveRunBenchEnvironment()
    {
        KV::Bench::prepareRunningApplication();
        // The run's messages (errors, progress) reach no window here.
        KV::Messaging::KvMessageHandler::setFlags(1);
        m_message_handler.create();
        m_error_handler.create();
        m_texts.create();
        m_dispatcher.create();
        InterfaceManager().setInterface<KV::ProjectHandling::KvIProjectState>(&m_state);
        KV::Audio::KvSampleRateHandler::setSampleRate(sample_rate);
        m_pool.create();
        m_project_handler = std::make_unique<KV::Test::KvTestProjectHandler>(
            juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory());
    }

    ~KvGrooveRunBenchEnvironment()
    {
        if (m_project_handler != nullptr)
            m_project_handler->getProjectData().reset();
        deleteMasterFiles();
        m_project_handler.reset();
        m_pool.destroy();
        InterfaceManager().removeInterface<KV::ProjectHandling::KvIProjectState>();
        m_dispatcher.destroy();
        m_texts.destroy();
        m_error_handler.destroy();
        m_message_handler.destroy();
    }

    // The project with `sides` sides of tracks_per_side tracks of `seconds` each.
    void buildProject(int sides, int seconds = track_seconds)
    {
        auto& project = m_project_handler->getProjectData();
        if (project.getNumSides() == sides && !project.isEmpty() && m_built_seconds == seconds)
            return;
        project.reset();
        deleteMasterFiles();
        m_built_seconds = seconds;
        const int length = static_cast<int>(sample_rate) * seconds;
        for (int s = 0; s < sides; ++s)
        {
            auto& side = s == 0 ? project.getSideRef(0) : project.addSide();
            for (int t = 0; t < tracks_per_side; ++t)
            {
                const juce::String name = "bench-" + juce::String(s) + "-" + juce::String(t);
                writeMasterFile(name, length, static_cast<std::uint32_t>(s * tracks_per_side + t));
                KV::Data::KvTrack track(name, name, 0, length);
                track.readMasterFile();
                side.addTrack(track);
            }
        }
    }

    // A master file in the working directory, as adding a file leaves it:
    // 32-bit float, so the audio read from it is the programme bit for bit.
    void writeMasterFile(const juce::String& name, int length, std::uint32_t seed)
    {
        juce::AudioBuffer<float> audio(2, length);
        KV::Bench::fillProgramme(audio, seed, sample_rate);
        const juce::File file = m_project_handler->getFile(name);
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(file.createOutputStream().release(), sample_rate, 2, 32, {}, 0));
        if (writer == nullptr || !writer->writeFromAudioSampleBuffer(audio, 0, length))
            throw std::runtime_error("cannot write the master file " + name.toStdString());
        writer.reset();
        // Audio read back is held against what was written here.
        m_project_handler->recordMasterFile(name);
        m_master_files.push_back(file);
    }

    // Written out and dropped from the file cache: the next read of the
    // sides' data files and the master files comes from the disk.
    void dropCachedFiles() const
    {
        ::sync();
        for (const auto& file : m_master_files)
            Orlisk::Lib::Util::dropCachedPages(file.getFullPathName().toRawUTF8());
        for (const auto& file : sideDataFolder().findChildFiles(juce::File::findFiles, false))
            Orlisk::Lib::Util::dropCachedPages(file.getFullPathName().toRawUTF8());
    }

    void deleteMasterFiles()
    {
        for (const auto& file : m_master_files)
            file.deleteFile();
        m_master_files.clear();
    }

    // One run from a helper thread (as the state machine starts it), the
    // message loop pumped here until it has ended.
    KvGrooveProcessingHandler::FinishState run(KvGrooveProcessingHandler& handler)
    {
        std::atomic<int> finished{0};
        auto state = KvGrooveProcessingHandler::FinishState::Unknown;
        std::thread starter([&] { handler.start([&](auto end) { state = end; ++finished; }); });
        while (finished.load() == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
        starter.join();
        return state;
    }

    KV::Data::KvProjectData& project() { return m_project_handler->getProjectData(); }
    juce::File sideDataFolder() const { return m_project_handler->getSideDataFolder(); }
    // What selecting a side does to the data, as the project handler does it
    // off the message thread: the sides the memory budget cannot keep beside
    // it leave (least recently used first), then it comes back. Returns the
    // seconds spent freeing.
    double selectSide(int side)
    {
        double freeing = 0;
        onWorker([&] {
            auto& sides = project();
            const auto& selected = sides.getSideRefConst(side);
            const auto begin = Clock::now();
            const auto leaving =
                sides.chooseSidesToRelease(selected.getMemorySizeToBringBack(), {side},
                                           KV::Data::KvSideMemoryBudget::getBudget());
            sides.writeSideDataFiles(leaving, sideDataFolder());
            sides.releaseSides(leaving, sideDataFolder());
            freeing = std::chrono::duration<double>(Clock::now() - begin).count();
            static_cast<void>(selected.bringDataBack());
        });
        m_project_handler->setCurrentSideIndex(side);
        project().getSideRefConst(side).markUsed();
        return freeing;
    }
    // One side without tracks whose groove and preview have the length of
    // `minutes` of audio at the sample rate (lead-in and lead-out left out),
    // every value set.
    void buildSideData(int minutes)
    {
        auto& data = project();
        const int samples = static_cast<int>(sample_rate) * 60 * minutes;
        if (data.getNumSides() == 1 && data.isEmpty() && data.getSideRefConst(0).getGrooveSampleCount() == samples)
            return;
        data.reset();
        deleteMasterFiles();
        m_built_seconds = 0;
        auto& side = data.getSideRef(0);
        auto& groove = side.getGrooveBufferRef();
        groove.setSize(samples, false);
        groove.sample_rate = sample_rate;
        groove.audio_sample_count = samples;
        for (int channel = 0; channel < KV::Data::KvGrooveBuffer::kNumChannels; ++channel)
        {
            float* values = groove.getWritePointer(channel);
            for (int i = 0; i < samples; ++i)
                values[i] = static_cast<float>((i + channel) % 4093) * 1e-4f;
        }
        double* radius = groove.getRadiusWritePointer();
        for (int i = 0; i < samples; ++i)
            radius[i] = 146.0 - 1e-6 * i;
        auto& preview = side.getPreviewBufferRef();
        preview.resizeKeeping(samples);
        for (int channel = 0; channel < KV::Data::KvStereoBuffer::ChannelCount; ++channel)
        {
            float* values = preview.getWritePointer(channel);
            for (int i = 0; i < samples; ++i)
                values[i] = static_cast<float>((i * 7 + channel) % 8191) * 1e-4f - 0.4f;
        }
    }

    // Reads the sides' data files whole, so that the next read finds them in the file cache.
    void cacheSideDataFiles() const
    {
        std::vector<char> buffer(std::size_t{1} << 26);
        for (const auto& file : sideDataFolder().findChildFiles(juce::File::findFiles, false))
        {
            juce::FileInputStream in(file);
            while (in.openedOk() && in.read(buffer.data(), static_cast<int>(buffer.size())) > 0)
            {
            }
        }
    }

    std::int64_t sideDataBytes() const
    {
        std::int64_t bytes = 0;
        for (const auto& file : sideDataFolder().findChildFiles(juce::File::findFiles, false))
            bytes += file.getSize();
        return bytes;
    }

    // Every side out (none changed since its file: no write).
    void releaseAllSides()
    {
        std::vector<int> all(static_cast<std::size_t>(project().getNumSides()));
        std::iota(all.begin(), all.end(), 0);
        onWorker([&] { project().releaseSides(all, sideDataFolder()); });
    }

    double usedCapacity(int side) { return m_project_handler->getProjectData().getSideRef(side).getMetadataRef().m_used_capacity.get(); }

    // MD5 over every side's groove, analysis records, issues and preview: a
    // faster run must give the same bytes. A side out of memory comes back
    // for its turn only.
    juce::String resultDigest()
    {
        juce::MemoryOutputStream bytes;
        onWorker([&] { digestSides(bytes); });
        return juce::MD5(bytes.getData(), bytes.getDataSize()).toHexString().substring(0, 12);
    }

private:
    // This thread is the message thread, which never reads a side's data file.
    static void onWorker(const std::function<void()>& work) { std::thread(work).join(); }

    void digestSides(juce::MemoryOutputStream& bytes)
    {
        for (auto& side : m_project_handler->getProjectData().getSidesRef())
        {
            const bool was_out = !side.isGrooveDataInMemory();
            const auto leave_again = Orlisk::Lib::Util::finally([&] {
                if (was_out)
                    side.moveGrooveDataOut(sideDataFolder());
            });
            bytes << side.getGrooveBufferRefConst().getHash();
            const auto& records = side.getAnalysisBufferRefConst();
            bytes << juce::MD5(records.begin(), sizeof(KV::Data::KvAnalysisBlock) * static_cast<std::size_t>(records.size()))
                         .toHexString();
            for (const auto parameter : {KV::Data::KvAnalysisParameter::Width, KV::Data::KvAnalysisParameter::Depth,
                                         KV::Data::KvAnalysisParameter::Land, KV::Data::KvAnalysisParameter::Velocity})
                for (const auto& issue : side.getIssueContainerRef().getIssuesRef()[parameter])
                    bytes << static_cast<int>(issue.m_level.get()) << static_cast<int>(issue.m_fix.get())
                          << issue.m_start_sample.get() << issue.m_stop_sample.get() << issue.m_peak_sample.get()
                          << issue.m_peak_value.get() << issue.m_weight.get();
            const auto& preview = side.getPreviewBufferRefConst();
            for (int channel = 0; channel < preview.getNumChannels(); ++channel)
                bytes << juce::MD5(preview.getReadPointer(channel),
                                   sizeof(float) * static_cast<std::size_t>(preview.getNumSamples()))
                             .toHexString();
        }
    }

    KV::Lifecycle::KvComponent_MessageHandler m_message_handler;
    KV::Lifecycle::KvComponent_ErrorHandler m_error_handler;
    KV::Config::KvConfigItemDefinitions m_configuration;
    KV::Lifecycle::KvComponent_TextTranslationHandler m_texts;
    KV::Lifecycle::KvComponent_ProjectDataChangeNotificationDispatcher m_dispatcher;
    KvBenchProjectState m_state;
    KV::Lifecycle::KvComponent_ThreadPool m_pool;
    std::unique_ptr<KV::Test::KvTestProjectHandler> m_project_handler;
    int m_built_seconds = 0;
    std::vector<juce::File> m_master_files;
};

// Resident set now, in GiB (the peak only ever grows).
double residentGiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0 * 1024.0);
}

KvGrooveRunBenchEnvironment* environment = nullptr;

void BM_GrooveRun(benchmark::State& state)
{
    const int sides = static_cast<int>(state.range(0));
    environment->buildProject(sides);
    KV::Bench::resetPeakMemory();
    auto steps = std::make_shared<KvTimedSteps>();
    KvGrooveProcessingHandler handler(steps);

    double elapsed = 0;
    // The first run writes into pages the kernel has to find and clear (on a
    // virtual machine a large part of that run); later runs reuse the side's
    // memory. Both are shown: the phase times are the last run's.
    double first_run = 0;
    double last_run = 0;
    for (auto _ : state)
    {
        steps->reset();
        const auto begin = Clock::now();
        const auto end_state = environment->run(handler);
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        elapsed += seconds;
        if (first_run == 0)
            first_run = seconds;
        last_run = seconds;
        if (end_state != KvGrooveProcessingHandler::FinishState::SuccessfulFinished)
        {
            state.SkipWithError("the groove run did not finish successfully");
            return;
        }
    }
    const double programme = static_cast<double>(tracks_per_side) * track_seconds;
    const double per_run = elapsed / static_cast<double>(state.iterations());
    // Real time of one side's programme over the run's wall time.
    state.counters["x_realtime_per_side"] = programme / per_run;
    state.counters["x_realtime_all_sides"] = programme * sides / per_run;
    state.counters["first_run_s"] = first_run;
    state.counters["last_run_s"] = last_run;
    state.counters["layout_s"] = steps->seconds(KvTimedSteps::Layout);
    state.counters["analysis_s"] = steps->seconds(KvTimedSteps::Analysis);
    state.counters["preview_s"] = steps->seconds(KvTimedSteps::Preview);
    state.counters["release_s"] = steps->seconds(KvTimedSteps::Release);
    state.counters["peak_GiB"] = KV::Bench::peakMemoryGiB();
    state.counters["used_capacity"] = environment->usedCapacity(0);
    if (sides > 1)
    {
        // Selecting another side after the run, then the first again; the
        // peak above is the run's own.
        const auto begin = Clock::now();
        environment->selectSide(1);
        state.counters["select_after_run_s"] = std::chrono::duration<double>(Clock::now() - begin).count();
        environment->selectSide(0);
    }
    state.SetLabel(("results " + environment->resultDigest()).toStdString());
}
// Four sides generated, then each selected in turn: the selected side comes
// back from its data file, the others go out to theirs.
void BM_SelectSides(benchmark::State& state)
{
    constexpr int sides = 4;
    const char* minutes_text = std::getenv("KV_BENCH_SIDE_MINUTES");
    // KV_BENCH_COLD_CACHE=1: every selection reads from the disk, not the file cache.
    const bool cold = std::getenv("KV_BENCH_COLD_CACHE") != nullptr;
    const int side_minutes = minutes_text != nullptr ? std::max(1, std::atoi(minutes_text)) : 20;
    environment->buildProject(sides, side_minutes * 60 / tracks_per_side);
    KV::Bench::resetPeakMemory();
    auto steps = std::make_shared<KvTimedSteps>();
    KvGrooveProcessingHandler handler(steps);
    if (environment->run(handler) != KvGrooveProcessingHandler::FinishState::SuccessfulFinished)
    {
        state.SkipWithError("the groove run did not finish successfully");
        return;
    }
    const double peak_after_run = KV::Bench::peakMemoryGiB();
    // The run leaves in memory the current side (0) and the sides the budget
    // has room for beside it, each with its data file written when the four
    // do not fit together. Each selection frees what the budget needs
    // (the files still current: no write) and brings the side back unless it
    // stayed; the first frees memory the layout wrote, the later ones memory
    // read back.
    double first = 0;
    double slowest = 0;
    double slowest_freeing = 0;
    double resident = 0;
    for (auto _ : state)
    {
        for (const int side : {1, 2, 3, 0})
        {
            if (cold)
            {
                state.PauseTiming();
                environment->dropCachedFiles();
                state.ResumeTiming();
            }
            const auto begin = Clock::now();
            slowest_freeing = std::max(slowest_freeing, environment->selectSide(side));
            const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            if (side == 1)
                first = seconds;
            else
                slowest = std::max(slowest, seconds);
            resident = std::max(resident, residentGiB());
        }
    }
    state.counters["side_minutes"] = side_minutes;
    state.counters["cold_cache"] = cold ? 1 : 0;
    state.counters["peak_after_run_GiB"] = peak_after_run;
    state.counters["peak_GiB"] = KV::Bench::peakMemoryGiB();
    state.counters["resident_while_selecting_GiB"] = resident;
    state.counters["select_first_s"] = first;
    state.counters["select_max_s"] = slowest;
    state.counters["select_freeing_max_s"] = slowest_freeing;
    // Every side out, then back one at a time for the digest.
    environment->releaseAllSides();
    state.SetLabel(("results " + environment->resultDigest()).toStdString());
    environment->project().reset();
    environment->deleteMasterFiles();
    environment->sideDataFolder().deleteRecursively();
}

// One side selected while out of memory, its data file in the file cache
// (read whole before each selection), with the checksums checked (1) and
// without (0). KV_BENCH_SIDE_MINUTES sets the side's length (default 20).
void BM_SelectSideFromFileCache(benchmark::State& state)
{
    const bool checked = state.range(0) != 0;
    const char* minutes_text = std::getenv("KV_BENCH_SIDE_MINUTES");
    const int side_minutes = minutes_text != nullptr ? std::max(1, std::atoi(minutes_text)) : 20;
    environment->buildSideData(side_minutes);
    KV::Data::KvSideGrooveStore::setChecksumsCheckedForBenchmark(checked);
    const auto check_again = Orlisk::Lib::Util::finally([] { KV::Data::KvSideGrooveStore::setChecksumsCheckedForBenchmark(true); });
    for (auto _ : state)
    {
        environment->releaseAllSides();
        environment->cacheSideDataFiles();
        const auto begin = Clock::now();
        environment->selectSide(0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        if (!environment->project().getSideRefConst(0).isDataInMemory())
        {
            state.SkipWithError("the side did not come back");
            return;
        }
    }
    state.counters["side_minutes"] = side_minutes;
    state.counters["file_GB"] = static_cast<double>(environment->sideDataBytes()) / 1e9;
}

BENCHMARK(BM_GrooveRun)->Name("GrooveRun/Sides")->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_SelectSides)->Name("DoubleAlbum/SelectEachSide")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SelectSideFromFileCache)
    ->Name("Side/SelectFromFileCache")
    ->ArgName("checksums_checked")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    return KV::Bench::runWithEnvironment(argc, argv, environment);
}
