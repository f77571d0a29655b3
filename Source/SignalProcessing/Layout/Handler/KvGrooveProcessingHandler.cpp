#include "SignalProcessing/Layout/Handler/KvGrooveProcessingHandler.h"

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "SignalProcessing/Layout/Handler/KvGrooveProcessingSteps.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadProgressWindowSettings.h"
#include "Infrastructure/ThreadPool/KvJobFunctorParams_SideIndex.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <any>
#include <cstdint>
#include <stdexcept>

namespace KV::SignalProcessing
{
using KV::ProjectHandling::AccessType;
using KV::ProjectHandling::LockFlags;
using KV::ProjectHandling::ProjectStateFlags;
using KV::ThreadPool::KvJobControlObject;
using KV::ThreadPool::KvJobGroupId;

namespace
{
const KvJobGroupId run_group = KvJobGroupId::GrooveProcessing;

// The progress window shows the job names; a blank follows the text.
juce::String jobName(const KV::Resources::TextKey& key)
{
    return KV::Resources::translate(key) + " ";
}

void postCancelFunctor(std::function<void()> cancel_functor, bool show_cancel_button)
{
    KV::Messaging::KvMessageHandler::postMessageAsync(
        KV::Messaging::KvMessagePayloadProgressWindowSettings::createMessage(cancel_functor, show_cancel_button));
}
} // namespace

KvGrooveProcessingHandler::KvGrooveProcessingHandler()
    : KvGrooveProcessingHandler(std::make_shared<KvGrooveProcessingSteps>())
{
}

KvGrooveProcessingHandler::KvGrooveProcessingHandler(KvIGrooveProcessingSteps::Ptr steps,
                                                     std::chrono::milliseconds job_exit_timeout)
    : m_log_helper(Orlisk::Lib::Logging::LogLevel::Trace, LogModule::GrooveProcessing),
      m_project_data_lock(LockFlags::NoLockInConstructor | LockFlags::NoUnlockInDestructor
                              | LockFlags::NoThreadIdAccounting,
                          KV_SOURCE_LOCATION),
      m_steps(std::move(steps)),
      m_lifetime(std::make_shared<Lifetime>()),
      m_job_exit_timeout(job_exit_timeout)
{
    KV_PRECONDITION(m_steps != nullptr);
    m_project_state = InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>();
    m_lifetime->handler = this;
    KV::Messaging::KvMessageHandler::registerMessageCallback(this,
                                                             &KvGrooveProcessingHandler::threadPoolJobFinishedCallback);
    KV::Messaging::KvMessageHandler::registerMessageCallback(
        this, &KvGrooveProcessingHandler::allThreadPoolGroupJobsFinishedCallback);
}

KvGrooveProcessingHandler::~KvGrooveProcessingHandler()
{
    stopListening();

    // A run still going: stop its jobs, wait until none is inside this
    // handler, then release the lock and report the end, so neither the lock
    // nor the caller is left hanging.
    if (m_run_active.load())
    {
        try
        {
            KV::ThreadPool::stopAllJobsOfGroup(run_group, KV_SOURCE_LOCATION);
        }
        catch (...)
        {
            KV_LOG(Warning, GrooveProcessing, "Groove processing jobs could not be asked to stop.");
        }
    }
    {
        // Bounded: at shut-down the pool may no longer deliver the stop to a
        // running job.
        std::unique_lock lock(m_lifetime->mutex);
        m_lifetime->handler = nullptr;
        if (!m_lifetime->jobs_left.wait_for(lock, m_job_exit_timeout, [this] { return m_lifetime->running_jobs == 0; }))
            KV_LOG(Error, GrooveProcessing,
                   "Groove processing jobs still running after " << static_cast<int>(m_job_exit_timeout.count())
                                                                 << " ms while the handler is destroyed.");
    }
    if (m_run_active.exchange(false))
    {
        if (m_project_data_lock.isLocked())
            m_project_data_lock.unlock(AccessType::Write);
        // A state already decided (a run without jobs) stands; else the jobs were stopped.
        auto state = m_finish_state.load();
        if (state == FinishState::Unknown)
            state = m_error_occurred.load() ? FinishState::ErrorOccurred : FinishState::Cancelled;
        m_finish_state = state;
        logEndTitle(state);
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [this, state] {
                postCancelFunctor({}, false);
                if (m_finish_functor)
                    m_finish_functor(state);
            },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
    }
}

void KvGrooveProcessingHandler::callInside(Lifetime& lifetime,
                                           const std::function<void(KvGrooveProcessingHandler&)>& work)
{
    KvGrooveProcessingHandler* handler = nullptr;
    {
        std::lock_guard lock(lifetime.mutex);
        handler = lifetime.handler;
        if (handler == nullptr)
            return;
        ++lifetime.running_jobs;
    }
    const auto leave = Orlisk::Lib::Util::finally(
        [&lifetime]
        {
            {
                std::lock_guard lock(lifetime.mutex);
                --lifetime.running_jobs;
            }
            lifetime.jobs_left.notify_all();
        });
    work(*handler);
}

std::function<void(KvJobControlObject&, KvGrooveProcessingHandler::JobParams)>
KvGrooveProcessingHandler::makeJobFunctor(std::shared_ptr<Lifetime> lifetime, MemberJob member)
{
    return [lifetime = std::move(lifetime), member](KvJobControlObject& job_control, JobParams params)
    {
        callInside(*lifetime,
                   [&job_control, &params, member](KvGrooveProcessingHandler& handler)
                   { (handler.*member)(job_control, std::move(params)); });
    };
}

void KvGrooveProcessingHandler::start(std::function<void(FinishState)> finish_functor, bool lost_sides_only)
{
    if (m_run_active.exchange(true))
    {
        KV_ASSERT(!"Groove processing started while a run is active");
        throw std::logic_error("Groove processing started while a run is active");
    }

    m_finish_functor = std::move(finish_functor);
    m_finish_state = FinishState::Unknown;
    m_lost_sides_only = lost_sides_only;
    {
        std::lock_guard lock(m_cancel_mutex);
        m_jobs_requested = false;
        m_cancel_pending = false;
    }
    postCancelFunctor([this] { grooveProcessingCancelledCallback(); }, true);
    m_stopwatch.start();
    m_error_occurred = false;
    m_made_anything = false;
    logTitleBlock("Groove processing started");

    {
        // Held until the run has its write lock: no thumbnail job reads a
        // side (its preview buffer) that the run replaces, and none asked for
        // before starts later on it; the waveform asks for them again after
        // the run. Taken here, not by the callers, so every start is covered.
        const auto job_lock = KV::Waveform::KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
        m_project_data_lock.lock(AccessType::Write);
    }
    if (!m_project_data_lock.isLocked())
    {
        // Only a try was possible here (message thread) and it failed: no job
        // may run without the lock.
        KV_LOG(Error, GrooveProcessing, "Groove processing could not take the project-data write lock.");
        endRunWithoutJobs(FinishState::ErrorOccurred);
        return;
    }

    std::vector<int> side_indices;
    bool settings_refused = false;
    try
    {
        side_indices = m_steps->getSidesWithTracks();
        if (lost_sides_only)
            side_indices.erase(std::remove_if(side_indices.begin(), side_indices.end(),
                                              [this](int side) { return !m_steps->wasSideLost(side); }),
                               side_indices.end());
        // The current side goes last: its data stays in memory after the run,
        // so it may leave while the other sides are laid out.
        const int current = m_steps->getCurrentSideIndex();
        std::stable_partition(side_indices.begin(), side_indices.end(), [current](int side) { return side != current; });
        // One refusal for the whole run, before any side is touched.
        settings_refused = !side_indices.empty() && !settingsAccepted();
        clearSideRuns();
        if (!side_indices.empty() && !settings_refused)
        {
            const auto first = planRun(side_indices);
            // No job runs yet: the sides leave here, before the first layouts.
            m_steps->releaseSides(first.leaving);
            postJobs(side_indices, first.starting);
        }
    }
    catch (...)
    {
        m_project_data_lock.unlock(AccessType::Write);
        m_run_active = false;
        postCancelFunctor({}, false);
        throw;
    }

    if (settings_refused)
    {
        // The user has been told which setting to change; the project stays as it was.
        endRunWithoutJobs(FinishState::ErrorOccurred);
        return;
    }
    if (side_indices.empty())
    {
        // Nothing to lay out: no group will ever report, so end now.
        endRunWithoutJobs(FinishState::SuccessfulFinished);
        return;
    }

    bool cancel_now = false;
    {
        std::lock_guard lock(m_cancel_mutex);
        m_jobs_requested = true;
        cancel_now = m_cancel_pending;
    }
    if (cancel_now)
        KV::ThreadPool::stopAllJobsOfGroup(run_group, KV_SOURCE_LOCATION);
}

KvGrooveRunPlan::Step KvGrooveProcessingHandler::planRun(const std::vector<int>& side_indices)
{
    std::vector<KvGrooveRunPlan::Layout> layouts;
    for (const int side_index : side_indices)
        layouts.push_back({side_index, m_steps->estimateRunBytes(side_index)});
    std::lock_guard lock(m_schedule_mutex);
    m_plan.emplace(m_steps->getSidesMemory(), std::move(layouts), m_steps->getCurrentSideIndex(),
                   m_steps->getMemoryBudget());
    return m_plan->next();
}

void KvGrooveProcessingHandler::postJobs(const std::vector<int>& side_indices, const std::vector<int>& first_layouts)
{
    using KV::ThreadPool::KvMessagePayloadAddThreadPoolJobWithParams;
    using KV::ThreadPool::KvTPMessageAddJobWithParam;

    const auto layout_name = jobName(KV::Resources::TextIdMainStatusGenerateGroove);
    const auto analysis_name = jobName(KV::Resources::TextIdMainStatusAnalyseGroove);
    const auto preview_name = jobName(KV::Resources::TextIdMainStatusGeneratePreview);

    // Every job is added and every entry made before the first start is
    // queued; the pool thread handles its queue in order, so no layout can
    // end before its side's entry exists.
    std::vector<KV::ThreadPool::KvJobId> to_start;
    {
        std::lock_guard lock(m_schedule_mutex);
        for (const int side_index : side_indices)
        {
            auto params = std::make_shared<KV::ThreadPool::KvJobFunctorParams_SideIndex>(side_index);
            auto run = std::make_unique<SideRun>();
            run->side_index = side_index;
            run->ids = SideJobIds{KV::Util::KvUuid(), KV::Util::KvUuid(), KV::Util::KvUuid()};
            for (const auto& id : {run->ids.layout, run->ids.analysis, run->ids.preview})
                m_run_of_job.emplace(id, run.get());
            m_run_of_side.emplace(side_index, run.get());

            KV::ThreadPool::postThreadPoolMessage(KvTPMessageAddJobWithParam::create(KvMessagePayloadAddThreadPoolJobWithParams(
                layout_name, run->ids.layout, run_group,
                makeJobFunctor(m_lifetime, &KvGrooveProcessingHandler::layoutGroove), params)));
            KV::ThreadPool::postThreadPoolMessage(KvTPMessageAddJobWithParam::create(KvMessagePayloadAddThreadPoolJobWithParams(
                analysis_name, run->ids.analysis, run_group,
                makeJobFunctor(m_lifetime, &KvGrooveProcessingHandler::analyseGroove), params)));
            KV::ThreadPool::postThreadPoolMessage(KvTPMessageAddJobWithParam::create(KvMessagePayloadAddThreadPoolJobWithParams(
                preview_name, run->ids.preview, run_group,
                makeJobFunctor(m_lifetime, &KvGrooveProcessingHandler::previewGroove), params)));
            m_side_runs.push_back(std::move(run));
        }
        for (const int side_index : first_layouts)
            to_start.push_back(m_run_of_side.at(side_index)->ids.layout);
    }
    for (const auto& id : to_start)
        KV::ThreadPool::postStartThreadPoolJob(id);
}

void KvGrooveProcessingHandler::clearSideRuns()
{
    std::lock_guard lock(m_schedule_mutex);
    m_run_of_job.clear();
    m_run_of_side.clear();
    m_side_runs.clear();
    m_plan.reset();
}

void KvGrooveProcessingHandler::endRunWithoutJobs(FinishState state)
{
    m_finish_state = state;
    if (state == FinishState::ErrorOccurred)
        m_error_occurred = true;
    // The end is reported on the message thread, like every other end.
    const auto lifetime = m_lifetime;
    // The end handling calls the finish functor: not under the lifetime mutex.
    const bool queued = KV::Threading::KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [lifetime] {
        callInside(*lifetime, [](KvGrooveProcessingHandler& handler) { handler.grooveProcessingEndHandling(); });
    });
    if (!queued)
        grooveProcessingEndHandling();
}

void KvGrooveProcessingHandler::threadPoolJobFinishedCallback(const MessageJobFinished& message)
{
    // Only id, group and flags of the copy are read: its job may be gone.
    const auto& control = message.getPayload().getControlObject();
    if (control.m_job_group_id != run_group)
        return;
    const bool cancelled = control.m_cancelled.load();
    std::vector<KV::ThreadPool::KvJobId> to_start;
    {
        std::lock_guard lock(m_schedule_mutex);
        const auto it = m_run_of_job.find(control.m_job_id);
        if (it == m_run_of_job.end())
            return;
        SideRun& run = *it->second;
        m_run_of_job.erase(it);
        if (control.m_job_id == run.ids.layout)
        {
            if (!cancelled)
            {
                to_start.push_back(run.ids.analysis);
                to_start.push_back(run.ids.preview);
            }
        }
    }
    for (const auto& id : to_start)
        KV::ThreadPool::postStartThreadPoolJob(id);
}

void KvGrooveProcessingHandler::allThreadPoolGroupJobsFinishedCallback(const MessageGroupFinished& message)
{
    const auto& payload = message.getPayload();
    if (payload.getJobGroupId() != run_group)
        return;

    FinishState state = FinishState::SuccessfulFinished;
    if (m_error_occurred.load())
        state = FinishState::ErrorOccurred;
    else if (payload.wasCancelled())
        state = FinishState::Cancelled;

    if (m_run_active.load() && m_finish_state.load() == FinishState::Unknown)
    {
        m_finish_state = state;
        grooveProcessingEndHandling();
        return;
    }
    KV_LOG(Warning, GrooveProcessing,
           "Groove processing already finished with state " << KV::Enum::name(m_finish_state.load())
                                                            << ". Ignoring reported finish state: "
                                                            << KV::Enum::name(state));
}

void KvGrooveProcessingHandler::grooveProcessingEndHandling()
{
    if (!m_run_active.exchange(false))
        return;

    if (m_project_data_lock.isLocked())
        m_project_data_lock.unlock(AccessType::Write);
    clearSideRuns();

    logEndTitle(m_finish_state.load());

    m_stopwatch.stop();
    m_stopwatch.logElapsed("Processing time:");
    postCancelFunctor({}, false);

    // Called last: the functor may start the next run.
    const auto finish_functor = m_finish_functor;
    finish_functor(m_finish_state.load());
}

void KvGrooveProcessingHandler::grooveProcessingCancelledCallback()
{
    {
        std::lock_guard lock(m_cancel_mutex);
        if (!m_jobs_requested)
        {
            m_cancel_pending = true;
            return;
        }
    }
    KV::ThreadPool::stopAllJobsOfGroup(run_group, KV_SOURCE_LOCATION);
}

int KvGrooveProcessingHandler::getSideIndex(const JobParams& params)
{
    const auto* side = dynamic_cast<const KV::ThreadPool::KvJobFunctorParams_SideIndex*>(params.get());
    if (side == nullptr)
        throw std::invalid_argument("Groove processing job without a side index");
    return side->m_side_index;
}

bool KvGrooveProcessingHandler::skipJob(ProjectStateFlags present, ProjectStateFlags needs_update,
                                        const char* skip_line, KvJobControlObject& job_control,
                                        const JobParams& params)
{
    // A side whose data file was lost is made anew in full.
    const bool skip = !m_lost_sides_only.load() && !m_steps->wasSideLost(getSideIndex(params)) &&
                      m_project_state->hasFlags(present) && !m_project_state->hasFlags(needs_update);
    if (!skip)
    {
        m_made_anything = true;
        return false;
    }
    KV_LOG(Info, GrooveProcessing, skip_line);
    job_control.setProgressValue(100);
    return true;
}

void KvGrooveProcessingHandler::runGuardedStep(const KvSourceLocationInfo& location, const std::function<void()>& step)
{
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        location, step,
        [this](KV::ErrorHandling::CatchData& catch_data)
        {
            using KV::ErrorHandling::KvErrorData_Base;
            const bool earlier = m_error_occurred.exchange(true);
            // A setting refused by several sides laid out at once is told
            // once per run, not once per side: the record the error carries
            // is the one registered.
            const auto* error = std::any_cast<KV::ErrorHandling::KvError>(&catch_data.m_exception);
            if (earlier && error != nullptr && error->getErrorData()
                && error->getErrorCode() == KV::ErrorHandling::ErrorCode::Processing::SettingOutOfRange)
                error->getErrorData()->getFlags() &= ~static_cast<std::uint32_t>(
                    KvErrorData_Base::DisplayToUser | KvErrorData_Base::PostNotifications);
            KV::ThreadPool::stopAllJobsOfGroup(run_group, KV_SOURCE_LOCATION);
        },
        KV::ErrorHandling::defaultFinallyData);
}

bool KvGrooveProcessingHandler::settingsAccepted()
{
    bool accepted = true;
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, [this] { m_steps->checkSettings(); },
        [&accepted](KV::ErrorHandling::CatchData&) { accepted = false; }, KV::ErrorHandling::defaultFinallyData);
    return accepted;
}

void KvGrooveProcessingHandler::layoutGroove(KvJobControlObject& job_control, JobParams params)
{
    if (skipJob(ProjectStateFlags::HasGrooveData, ProjectStateFlags::GrooveNeedsUpdate,
                "+++Layout processing skipped.", job_control, params))
        return;
    runGuardedStep(KV_SOURCE_LOCATION,
                   [this, &params, &job_control] { m_steps->layoutSide(getSideIndex(params), job_control); });
}

void KvGrooveProcessingHandler::analyseGroove(KvJobControlObject& job_control, JobParams params)
{
    if (!skipJob(ProjectStateFlags::HasAnalysisData, ProjectStateFlags::AnalysisNeedsUpdate,
                 "+++ Analysis processing skipped.", job_control, params))
        runGuardedStep(KV_SOURCE_LOCATION,
                       [this, &params, &job_control] { m_steps->analyseSide(getSideIndex(params), job_control); });
    sideStepEnded(job_control, params);
}

void KvGrooveProcessingHandler::previewGroove(KvJobControlObject& job_control, JobParams params)
{
    if (!skipJob(ProjectStateFlags::HasPreviewData, ProjectStateFlags::PreviewNeedsUpdate,
                 "+++Preview processing skipped.", job_control, params))
        runGuardedStep(KV_SOURCE_LOCATION,
                       [this, &params, &job_control] { m_steps->previewSide(getSideIndex(params), job_control); });
    sideStepEnded(job_control, params);
}

void KvGrooveProcessingHandler::sideStepEnded(KvJobControlObject& job_control, const JobParams& params)
{
    if (job_control.m_cancelled.load() || m_error_occurred.load())
        return;
    runGuardedStep(KV_SOURCE_LOCATION,
                   [this, &params]
                   {
                       const auto it = m_run_of_side.find(getSideIndex(params));
                       // The other step of the side may still read its groove.
                       if (it != m_run_of_side.end() && it->second->steps_left.fetch_sub(1) == 1)
                           sideEnded(*it->second);
                   });
}

void KvGrooveProcessingHandler::sideEnded(SideRun& run)
{
    const std::lock_guard one_at_a_time(m_side_end_mutex);
    const std::int64_t bytes = m_steps->getSideMemory(run.side_index);
    KvGrooveRunPlan::Step step;
    bool copy = false;
    std::vector<KV::ThreadPool::KvJobId> to_start;
    {
        std::lock_guard lock(m_schedule_mutex);
        m_plan->sideEnded(run.side_index, bytes);
        step = m_plan->next();
        copy = !m_plan->allSidesFit()
               && std::find(step.leaving.begin(), step.leaving.end(), run.side_index) == step.leaving.end();
        for (const int side_index : step.starting)
            to_start.push_back(m_run_of_side.at(side_index)->ids.layout);
    }
    // On this job thread, never the pool's: the writes take seconds.
    m_steps->releaseSides(step.leaving);
    for (const auto& id : to_start)
        KV::ThreadPool::postStartThreadPoolJob(id);
    // A side staying while not all fit has its file written now, beside the
    // layouts just started: a later selection frees it without making the
    // user wait for the write. When all fit, none is written (that write is
    // what made two sides slow).
    if (copy)
        m_steps->writeSideDataCopy(run.side_index);
}

void KvGrooveProcessingHandler::logEndTitle(FinishState state)
{
    switch (state)
    {
    case FinishState::Cancelled:
        logTitleBlock("Groove processing cancelled");
        break;
    case FinishState::SuccessfulFinished:
        logTitleBlock("Groove processing finished");
        break;
    case FinishState::ErrorOccurred:
        logTitleBlock("Groove processing stopped due to error");
        break;
    default:
        KV_ASSERT(!"Unknown FinishState");
        break;
    }
}

void KvGrooveProcessingHandler::logTitleBlock(std::string_view title)
{
    // The title's lines stay together in the log.
    KvLogger::beginMultipleLogs();
    m_log_helper.logTitle(title);
    KvLogger::endMultipleLogs();
}
} // namespace KV::SignalProcessing
