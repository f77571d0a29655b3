#include "Components/FileHandlers/ProjectFiles/KvProjectLoadHandler.h"

#include <atomic>
#include <mutex>

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileJobs.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Logging/KvLog.h"
#include "Utilities/KvStopwatch.h"

namespace KV::FileHandling
{
using KV::ThreadPool::KvJobControlObject;
using KV::ThreadPool::KvJobGroupId;

namespace
{
constexpr KvJobGroupId load_group = KvJobGroupId::LoadProject;
constexpr int UnzipStep = 0;
constexpr int ConfigStep = 1;
constexpr int ProgressUnzipBegins = 10;
constexpr int WeightUnzip = 10;
constexpr int WeightConfig = 30;
constexpr double Millisecond = 0.001;
} // namespace

struct KvProjectLoadHandler::State
{
    // Held by a job body while it works on the file handler; the handler
    // clears the pointer under it, so no body reaches a handler that is gone.
    std::mutex mutex;
    KvProjectFileHandler* file_handler = nullptr;
    juce::File project_file;

    struct Step
    {
        // The job has ended (its finished callback, or its catch function).
        std::atomic<bool> finished{true};
        // The job's work ran to its end without an exception.
        std::atomic<bool> succeeded{false};
    };
    Step steps[2];
    std::atomic<bool> load_failed{false};

    // Runs a step's work on the file handler inside the try/catch wrapper.
    // A failure marks the load failed before the step finished, so the
    // waiting thread never sees the end without the failure.
    static void runStep(const std::shared_ptr<State>& state, int step, bool rethrow, const KvSourceLocationInfo& location,
                        const std::function<void(KvProjectFileHandler&)>& work)
    {
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            location,
            [&]
            {
                std::lock_guard lock(state->mutex);
                if (state->file_handler == nullptr)
                    return;
                work(*state->file_handler);
                state->steps[step].succeeded = true;
            },
            [state, step, rethrow](KV::ErrorHandling::CatchData& catch_data)
            {
                state->load_failed = true;
                state->steps[step].finished = true;
                KvProjectFileJobs::notifyEnded();
                if (rethrow)
                    catch_data.setRethrow();
            },
            KV::ErrorHandling::defaultFinallyData);
    }
};

KvProjectLoadHandler::KvProjectLoadHandler(KvProjectFileHandler* projectFileHandler)
    : m_state(std::make_shared<State>())
{
    m_state->file_handler = projectFileHandler;
    // A load cannot be cancelled from the progress window.
    KvProjectFileJobs::postNoCancel();
}

KvProjectLoadHandler::~KvProjectLoadHandler()
{
    std::lock_guard lock(m_state->mutex);
    m_state->file_handler = nullptr;
}

bool KvProjectLoadHandler::load(juce::File projectFile)
{
    addKeepProgressBarOpenThread();
    unzipProjectBundle(projectFile);
    if (!m_state->load_failed)
    {
        loadProjectConfigFile();
        KV::ThreadPool::postStartThreadPoolJob(m_keep_open_job_id);
    }
    const bool failed = m_state->load_failed.load();
    if (failed)
        KV::ThreadPool::stopAllJobsOfGroup(load_group, KV_SOURCE_LOCATION);
    // A job that has not begun yet (held back, or the wait ended because the
    // application quits) finds no file handler any more.
    {
        std::lock_guard lock(m_state->mutex);
        m_state->file_handler = nullptr;
    }
    return !failed;
}

void KvProjectLoadHandler::addKeepProgressBarOpenThread()
{
    // Added and started only at the end, it keeps the group, and with it the
    // progress window, open between the two working jobs.
    m_keep_open_job_id = KV::ThreadPool::KvJobId();
    KvProjectFileJobs::postAddJob("LoadProgressBarHelperThread", m_keep_open_job_id, load_group,
                                  [](KvJobControlObject&) {}, {});
}

void KvProjectLoadHandler::unzipProjectBundle(juce::File file)
{
    const KV::Util::KvStopwatch stopwatch(1);
    m_state->project_file = file;
    m_state->steps[UnzipStep].finished = false;
    startUnzipProjectBundleJob();
    waitForStep(UnzipStep);
    KV_LOG(Info, FileHandling,
           "Load project. Finished loading project bundle file: "
               << KvProjectFileJobs::formatElapsed(stopwatch.getElapsedSeconds(), Millisecond) << " sec");
}

void KvProjectLoadHandler::loadProjectConfigFile()
{
    m_state->steps[ConfigStep].finished = false;
    startLoadProjectConfigFileJob();
    waitForStep(ConfigStep);
}

void KvProjectLoadHandler::startUnzipProjectBundleJob()
{
    m_unzip_job_id = KV::ThreadPool::KvJobId();
    const std::shared_ptr<State> state = m_state;
    KvProjectFileJobs::postAddJob(
        KvProjectFileJobs::jobName(KV::Resources::TextIdMainStatusLoadingProjectBundle), m_unzip_job_id, load_group,
        [state](KvJobControlObject& job)
        {
            job.addProgressValue(ProgressUnzipBegins);
            job.m_progress_weight = WeightUnzip;
            State::runStep(state, UnzipStep, false, KV_SOURCE_LOCATION,
                           [&state](KvProjectFileHandler& handler) { handler.unzipProjectBundle(state->project_file); });
        },
        [state](KvJobControlObject&)
        {
            state->steps[UnzipStep].finished = true;
            KvProjectFileJobs::notifyEnded();
        });
    KV::ThreadPool::postStartThreadPoolJob(m_unzip_job_id);
}

void KvProjectLoadHandler::startLoadProjectConfigFileJob()
{
    m_config_job_id = KV::ThreadPool::KvJobId();
    const std::shared_ptr<State> state = m_state;
    KvProjectFileJobs::postAddJob(
        KvProjectFileJobs::jobName(KV::Resources::TextIdMainStatusLoadingProjectConfig), m_config_job_id, load_group,
        [state](KvJobControlObject& job)
        {
            job.m_progress_weight = WeightConfig;
            State::runStep(state, ConfigStep, true, KV_SOURCE_LOCATION,
                           [&job](KvProjectFileHandler& handler) { handler.readProjectFile(job); });
        },
        [state](KvJobControlObject&)
        {
            state->steps[ConfigStep].finished = true;
            KvProjectFileJobs::notifyEnded();
        });
    KV::ThreadPool::postStartThreadPoolJob(m_config_job_id);
}

bool KvProjectLoadHandler::waitForStep(int step) const
{
    State::Step& watched = m_state->steps[step];
    const bool ended = KvProjectFileJobs::waitUntil([&watched] { return watched.finished.load(); }, KV_SOURCE_LOCATION);
    if (watched.succeeded.load())
        return true;
    // Ended without its work done: failed (already reported), refused by the
    // pool, or the application quits.
    if (!m_state->load_failed.exchange(true))
        KV_LOG(Warning, FileHandling,
               (ended ? "Load project. A step was not run by the thread pool."
                      : "Load project. Stopped waiting: the thread pool stopped or the application quits."));
    return false;
}
} // namespace KV::FileHandling
