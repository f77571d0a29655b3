/*
 * Saves a project in two phases: the caller's thread checks the master files and writes the
 * project file, then State::zip packs the bundle, either on a pool job or directly. Both routes
 * share one State, held by shared_ptr so that the job and its callbacks can outlive the handler.
 * The zip reports back only through the flags in State; the caller waits on them and turns them
 * into the return value. The project-data lock is taken first and the state mutex inside it.
 */
#include "Components/FileHandlers/ProjectFiles/KvProjectSaveHandler.h"

#include <atomic>
#include <mutex>

#include "Components/FileHandlers/ProjectFiles/KvProjectFileErrors.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileJobs.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/KvStopwatch.h"

namespace KV::FileHandling
{
using KV::ThreadPool::KvJobControlObject;
using KV::ThreadPool::KvJobGroupId;

namespace
{
// Group of the zip job; after a failure all jobs of this group are stopped, not just the one
// started here.
constexpr KvJobGroupId save_group = KvJobGroupId::SaveProjectBundle;
constexpr int WeightZip = 100;
// The log line shows whole seconds cut toward zero: 12.7 seconds are logged as 12.
constexpr double WholeSecond = 1.0;

// A missing configuration item counts as on, so the worker thread is the default and only an item
// that reads false selects the direct zip.
bool isZipOnWorkerThread()
{
    const auto* item = KV::Config::findConfigItem<10>();
    return item == nullptr || item->get();
}
} // namespace

struct KvProjectSaveHandler::State
{
    // Held while the zip works on the file handler; the handler clears the
    // pointer under it, so the job never reaches a handler that is gone.
    std::mutex mutex;
    KvProjectFileHandler* file_handler = nullptr;
    juce::File project_file;
    // Checked before the documents are written; the zip packs each of them.
    KvProjectFileHandler::MasterFiles masters;
    // Atomic, as the waiting thread reads progress and flags while the zip still holds the mutex;
    // taking the mutex there would block it until the zip is over.
    std::atomic<double> progress{0.0};
    std::atomic<bool> save_finished{false};
    std::atomic<bool> save_failed{false};
    // The bundle was written in full.
    std::atomic<bool> saved{false};

    // The zip inside the try/catch wrapper; a failure is registered once and
    // passed on, after the failure flag is set.
    static void zip(const std::shared_ptr<State>& state, const KvSourceLocationInfo& location)
    {
        // Three outcomes: success sets saved, an exception sets save_failed, and a cleared handler
        // sets neither, which the caller also treats as not saved.
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            location,
            [&state]
            {
                std::lock_guard lock(state->mutex);
                if (state->file_handler == nullptr)
                    return;
                state->file_handler->saveProjectBundle(state->project_file, state->progress, state->masters);
                state->saved = true;
            },
            [state](KV::ErrorHandling::CatchData& catch_data)
            {
                // The flag goes first, then the wake-up: a waiter woken before the flag is set
                // would find nothing changed and pause again.
                state->save_failed = true;
                KvProjectFileJobs::notifyEnded();
                catch_data.setRethrow();
            },
            KV::ErrorHandling::defaultFinallyData);
    }
};

KvProjectSaveHandler::KvProjectSaveHandler(KvProjectFileHandler* projectFileHandler)
    : m_thread_pool(InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>()),
      m_state(std::make_shared<State>())
{
    m_state->file_handler = projectFileHandler;
    // A save cannot be cancelled from the progress window.
    KvProjectFileJobs::postNoCancel();
}

KvProjectSaveHandler::~KvProjectSaveHandler()
{
    // Blocks while a zip is running, because the zip holds this mutex for its whole work; a job
    // that begins later sees the null pointer and returns.
    std::lock_guard lock(m_state->mutex);
    m_state->file_handler = nullptr;
}

bool KvProjectSaveHandler::saveProjectBundle(juce::File file)
{
    m_state->project_file = file;
    m_state->save_failed = false;
    m_state->saved = false;

    // Lives until the function returns, so the read lock also covers the zip and not only the
    // writing of the project file.
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::AccessRead, KV_SOURCE_LOCATION);
    if (!lock.isLocked())
        ProjectFileErrors::raise<KV::ErrorHandling::ErrorCode::Internal::TryLockError>(
            KV_SOURCE_LOCATION, "The project data could not be locked for saving.");
    {
        // This block must close before the zip begins: State::zip locks the same non-recursive
        // mutex, which in direct mode happens on this very thread.
        std::lock_guard handler_lock(m_state->mutex);
        if (m_state->file_handler == nullptr)
            ProjectFileErrors::raise<KV::ErrorHandling::ErrorCode::Internal::Uninitialized>(KV_SOURCE_LOCATION,
                                                                                            "No project file handler.");
        // Before anything is written: a bundle without a track's master file could not be opened.
        m_state->masters = m_state->file_handler->checkMasterFiles(lock.getAccess().getProjectDataConst());
        m_state->file_handler->writeProjectFile(lock.getAccess());
    }

    const KV::Util::KvStopwatch stopwatch(1);
    if (isZipOnWorkerThread())
        saveBundleThreaded();
    else
        State::zip(m_state, KV_SOURCE_LOCATION);
    KV_LOG(Info, FileHandling,
           "Save project. Finished saving project bundle file: "
               << KvProjectFileJobs::formatElapsed(stopwatch.getElapsedSeconds(), WholeSecond) << " sec");
    // After a failed direct zip this line is not reached, since the exception has already left the
    // function. A job that was refused or not run leaves both flags false, and saved then makes
    // the answer false.
    return m_state->saved.load() && !m_state->save_failed.load();
}

void KvProjectSaveHandler::saveBundleThreaded()
{
    // Cleared before the job is added: a refused job reports its end at once.
    m_state->save_finished = false;
    startSaveProjectBundleJob();
    KV::ThreadPool::postStartThreadPoolJob(m_save_job_id);

    const std::shared_ptr<State> state = m_state;
    // Either flag ends the wait, so a failure is noticed before the finished callback arrives.
    // Before each pause the fraction in progress is passed on as a percentage, 0.25 becoming 25.
    KvProjectFileJobs::waitUntil([&state] { return state->save_finished.load() || state->save_failed.load(); },
                                 KV_SOURCE_LOCATION,
                                 [this, &state] { m_thread_pool->setJobProgressValue(m_save_job_id, state->progress * 100.0); });
    if (m_state->save_failed.load())
        KV::ThreadPool::stopAllJobsOfGroup(save_group, KV_SOURCE_LOCATION);
    else if (!m_state->saved.load())
        KV_LOG(Warning, FileHandling, "Save project. The bundle was not written: the job did not run to its end.");
}

void KvProjectSaveHandler::startSaveProjectBundleJob()
{
    // A new id for this job; the caller starts the job by it, so this has to run before the start
    // message is posted.
    m_save_job_id = KV::ThreadPool::KvJobId();
    const std::shared_ptr<State> state = m_state;
    // Both callbacks capture the shared state and not this, so they stay valid when they run after
    // the handler is gone.
    KvProjectFileJobs::postAddJob(
        KvProjectFileJobs::jobName(KV::Resources::TextIdMainStatusSavingProjectBundle), m_save_job_id, save_group,
        [state](KvJobControlObject& job)
        {
            job.m_progress_weight = WeightZip;
            State::zip(state, KV_SOURCE_LOCATION);
        },
        [state](KvJobControlObject&)
        {
            state->save_finished = true;
            KvProjectFileJobs::notifyEnded();
        });
}
} // namespace KV::FileHandling
