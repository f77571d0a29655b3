#pragma once

#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Logging/KvLogHelper.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/ThreadPool/KvJobFunctorParams.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadAllThreadPoolGroupJobsFinished.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadThreadPoolJobControlObject.h"
#include "SignalProcessing/Layout/Handler/KvGrooveRunPlan.h"
#include "SignalProcessing/Layout/Handler/KvIGrooveProcessingSteps.h"
#include "Utilities/KvEnumNames.h"
#include "Utilities/KvStopwatch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace KV::SignalProcessing
{
// One groove processing run over the whole project: for every side that
// holds tracks the thread pool lays out the groove, then analyses it and
// renders its analog preview, as jobs of the group GrooveProcessing. The
// handler holds back the thumbnail jobs while it takes the project-data
// write lock, holds that lock from start to end, starts a
// side's analysis and preview only after its layout ended uncancelled, and
// reports how the run ended exactly once, on the message thread, after the
// lock has been released. The side memory budget decides, through the run's
// plan, which layouts start together (always at least one, the current side
// last) and which sides leave memory for them; a side whose analysis and
// preview have ended stays in memory unless a later layout needs the room.
// Settings the layout cannot work with end the run before any job, with one
// error for the whole run.
class KvGrooveProcessingHandler : public KV::Messaging::KvMessageListener<KvGrooveProcessingHandler>
{
public:
#define KV_GROOVE_FINISH_STATE_LIST(X) X(Unknown, 0) X(Cancelled, 1) X(ErrorOccurred, 2) X(SuccessfulFinished, 3)
    KV_MEMBER_ENUM_CLASS(FinishState, int, KV_GROOVE_FINISH_STATE_LIST)
#undef KV_GROOVE_FINISH_STATE_LIST

    using MessageJobFinished =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ThreadPoolJobFinished,
                                 KV::ThreadPool::KvMessagePayloadThreadPoolJobControlObject>;
    using MessageGroupFinished =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AllThreadPoolGroupJobsFinished,
                                 KV::ThreadPool::KvMessagePayloadAllThreadPoolGroupJobsFinished>;
    using JobParams = std::shared_ptr<KV::ThreadPool::KvJobFunctorParams>;

    // How long the destructor waits for jobs still inside the handler.
    static constexpr std::chrono::milliseconds default_job_exit_timeout{20000};

    // Runs on the open project (the project handler's records).
    KvGrooveProcessingHandler();
    // The run works on the project through the given steps.
    explicit KvGrooveProcessingHandler(KvIGrooveProcessingSteps::Ptr steps,
                                       std::chrono::milliseconds job_exit_timeout = default_job_exit_timeout);
    ~KvGrooveProcessingHandler() override;

    KvGrooveProcessingHandler(const KvGrooveProcessingHandler&) = delete;
    KvGrooveProcessingHandler& operator=(const KvGrooveProcessingHandler&) = delete;

    // Starts a run and returns once its jobs are requested; the end comes
    // later through finish_functor on the message thread. Throws when a run
    // is still active. With lost_sides_only the run lays out, analyses and
    // previews only the sides whose data file was lost, every step of them.
    void start(std::function<void(FinishState)> finish_functor, bool lost_sides_only = false);

    void threadPoolJobFinishedCallback(const MessageJobFinished& message);
    void allThreadPoolGroupJobsFinishedCallback(const MessageGroupFinished& message);
    // The progress window's cancel button.
    void grooveProcessingCancelledCallback();

    // The three job bodies.
    void layoutGroove(KV::ThreadPool::KvJobControlObject& job_control, JobParams params);
    void analyseGroove(KV::ThreadPool::KvJobControlObject& job_control, JobParams params);
    void previewGroove(KV::ThreadPool::KvJobControlObject& job_control, JobParams params);

    // How the last run ended (Unknown while one runs).
    FinishState getFinishState() const noexcept { return m_finish_state.load(); }
    // Whether the last run ran a step at all: false when every step was
    // skipped as up to date, or there was nothing to lay out.
    bool madeAnything() const noexcept { return m_made_anything.load(); }
    bool isRunning() const noexcept { return m_run_active.load(); }

private:
    struct SideJobIds
    {
        KV::ThreadPool::KvJobId layout;
        KV::ThreadPool::KvJobId analysis;
        KV::ThreadPool::KvJobId preview;
    };
    // One side's part of a run.
    struct SideRun
    {
        int side_index = 0;
        SideJobIds ids;
        // Analysis and preview steps still to end uncancelled (job threads).
        std::atomic<int> steps_left{2};
    };

    // Shared with tasks queued on the message thread, which must not reach a
    // handler that is gone.
    struct Lifetime
    {
        std::mutex mutex;
        std::condition_variable jobs_left;
        KvGrooveProcessingHandler* handler = nullptr;
        int running_jobs = 0;
    };
    using MemberJob = void (KvGrooveProcessingHandler::*)(KV::ThreadPool::KvJobControlObject&, JobParams);
    // A job functor that reaches the handler only while it exists; the
    // destructor waits (bounded) until no job is inside it.
    static std::function<void(KV::ThreadPool::KvJobControlObject&, JobParams)> makeJobFunctor(
        std::shared_ptr<Lifetime> lifetime, MemberJob member);
    // Calls the work with the handler while it exists, counted as inside it
    // but without holding the lifetime mutex.
    static void callInside(Lifetime& lifetime, const std::function<void(KvGrooveProcessingHandler&)>& work);

    void grooveProcessingEndHandling();
    // Ends a run that has no jobs, on the message thread.
    void endRunWithoutJobs(FinishState state);
    // Makes the run's plan; returns its first step.
    KvGrooveRunPlan::Step planRun(const std::vector<int>& side_indices);
    // Adds every job, then starts the first layouts.
    void postJobs(const std::vector<int>& side_indices, const std::vector<int>& first_layouts);
    void clearSideRuns();
    // After analysis or preview: the side's last step tells the plan.
    void sideStepEnded(KV::ThreadPool::KvJobControlObject& job_control, const JobParams& params);
    // The side's analysis and preview have ended uncancelled (its job
    // thread): sides leave memory as the plan says, then the layouts it made
    // room for start.
    void sideEnded(SideRun& run);
    // The job's part after the skip test: the step inside the try/catch wrapper.
    void runGuardedStep(const KvSourceLocationInfo& location, const std::function<void()>& step);
    // The steps' settings check, its refusal reported as an error; false when refused.
    bool settingsAccepted();
    // The skip test shared by the three jobs; true when the job has nothing
    // to do. A job that has counts as the run making something.
    bool skipJob(KV::ProjectHandling::ProjectStateFlags present, KV::ProjectHandling::ProjectStateFlags needs_update,
                 const char* skip_line, KV::ThreadPool::KvJobControlObject& job_control, const JobParams& params);
    static int getSideIndex(const JobParams& params);
    void logTitleBlock(std::string_view title);
    void logEndTitle(FinishState state);

    KV::ProjectHandling::KvIProjectState* m_project_state = nullptr;
    // Made before the first job starts and kept until the run has ended; the
    // jobs only read the side map and the atomic step counts.
    std::vector<std::unique_ptr<SideRun>> m_side_runs;
    std::map<int, SideRun*> m_run_of_side;
    std::mutex m_schedule_mutex;
    std::map<KV::ThreadPool::KvJobId, SideRun*> m_run_of_job;
    std::optional<KvGrooveRunPlan> m_plan;
    // One side's end at a time: the sides it sends out have left before
    // another side's end plans with their room.
    std::mutex m_side_end_mutex;
    KV::Util::KvStopwatch m_stopwatch{1};
    std::function<void(FinishState)> m_finish_functor;
    std::atomic<bool> m_error_occurred{false};
    std::atomic<bool> m_made_anything{false};
    std::atomic<bool> m_lost_sides_only{false};
    KV::Logging::KvLogHelper m_log_helper;
    std::atomic<FinishState> m_finish_state{FinishState::Unknown};
    KV::ProjectHandling::KvProjectDataLock m_project_data_lock;

    KvIGrooveProcessingSteps::Ptr m_steps;
    // True from start until the end has been reported (once).
    std::atomic<bool> m_run_active{false};
    // A cancel that came before every job of the run had been requested is
    // held until then, so it never splits the run's group.
    std::mutex m_cancel_mutex;
    bool m_jobs_requested = false;
    bool m_cancel_pending = false;
    std::shared_ptr<Lifetime> m_lifetime;
    std::chrono::milliseconds m_job_exit_timeout;
};
} // namespace KV::SignalProcessing
