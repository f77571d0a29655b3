/*
 * Drives a real KvThreadPool through the ways a job can start and end, and checks the callbacks,
 * messages, progress and log lines that result. Jobs enter by a direct launchJob or by messages
 * handled on the pool's own message thread; workers run them, and that thread then takes their end
 * reports. Message 43 tells the end of one job and 44 the end of its group, and both arrive
 * through the application message loop, which a test has to pump. Gates hold a job or callback at
 * a chosen point, so that the order of events does not hang on timing.
 */
#include "Support/KvLogSlotProbe.h"
#include "Infrastructure/ThreadPool/KvJobFunctorParams_SideIndex.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Logging/KvLog.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"

#include <gtest/gtest.h>

#include "Support/KvBoundedThread.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvTestSupport.h"

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

namespace
{

using namespace KV::ThreadPool;
using namespace std::chrono_literals;
using KV::Test::KvGate;
using KV::Test::KvThreadPoolTestEnvironment;

// Adds a job by message instead of by launchJob. The caller gets the id before the pool thread has
// handled anything, so an id from here does not show that the job was accepted. With start false
// the job is added but its start is never asked for.
KvJobId postJob(const juce::String& name, KvJobGroupId group, KvJob::JobFunctor functor, bool start = true,
                KvJobControlObject::Callback finished = {})
{
    const KvJobId id;
    // The add has to be posted before the start: a start whose id the pool does not know is only
    // logged.
    postThreadPoolMessage(KvTPMessageAddJobNoParam::create(
        KvMessagePayloadAddThreadPoolJobNoParams(name, id, group, std::move(functor), std::move(finished))));
    if (start)
        postStartThreadPoolJob(id);
    return id;
}


TEST(KvThreadPool, LaunchedJobRunsAndItsEndIsAnnouncedOnce)
{
    KvThreadPoolTestEnvironment env;
    std::atomic<bool> ran{false};
    std::atomic<int> finished_calls{0};
    std::atomic<bool> finished_flag_seen{false};

    const auto id = env.pool().launchJob(
        "Launched", [&] { ran = true; }, KvJobGroupId::StandAlone,
        [&](KvJobControlObject& control) {
            ++finished_calls;
            finished_flag_seen = control.m_finished.load() || control.getJobState() == JobState::Finished;
        });

    EXPECT_FALSE(id == KvJobId::null());
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone));
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(finished_calls.load(), 1);
    // The exact size matters as much as the order: one 43 for the job, then one 44 for the group,
    // and no repeat of either.
    const auto seen = env.messages().seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, 43);
    EXPECT_EQ(seen[0].job_name, "Launched");
    EXPECT_EQ(seen[1].id, 44);
    EXPECT_FALSE(seen[1].was_cancelled);
    EXPECT_EQ(seen[1].job_count, 1u);
}

// The group's end must not be announced while the job's finished callback
// still runs: whoever waits for the end may free what the callback uses.
// The callback holds at a gate; a marker posted once it runs is delivered
// after everything posted before it, message 44 of a wrong order included.
TEST(KvThreadPool, GroupEndIsAnnouncedOnlyAfterTheFinishedCallbackReturned)
{
    KvThreadPoolTestEnvironment env;
    // Held by shared_ptr because the callback and the posted marker can still run after a failed
    // assertion has left the test body.
    struct Shared
    {
        std::atomic<bool> callback_running{false};
        std::atomic<int> finished_calls{0};
        std::atomic<bool> marker_delivered{false};
        KvGate release;
    };
    const auto shared = std::make_shared<Shared>();

    env.pool().launchJob(
        "Last", [] {}, KvJobGroupId::StandAlone,
        [shared](KvJobControlObject&) {
            shared->callback_running = true;
            shared->release.waitOpen();
            ++shared->finished_calls;
        });
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return shared->callback_running.load(); }));

    juce::MessageManager::callAsync([shared] { shared->marker_delivered = true; });
    const bool delivered = KV::Test::pumpMessageLoopUntil([&] { return shared->marker_delivered.load(); });
    // Taken before the gate opens, since from then on a message 44 is legitimate.
    const int group_ends_while_running = env.messages().count(44);
    // Opened before the assertion below, which would otherwise leave the test with the callback
    // still held at the gate.
    shared->release.open();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(group_ends_while_running, 0);

    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone));
    EXPECT_EQ(shared->finished_calls.load(), 1);
}

TEST(KvThreadPool, ThrowingJobBecomesOneErrorAndStillEnds)
{
    KvThreadPoolTestEnvironment env;
    KV::Test::KvErrorMessagesRecorder errors;
    std::atomic<int> finished_calls{0};

    env.pool().launchJob(
        "Thrower", [] { throw std::runtime_error("job failed"); }, KvJobGroupId::StandAlone,
        [&](KvJobControlObject&) { ++finished_calls; });

    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone));
    // The error may arrive later than the end of the group, so it gets a wait of its own.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return errors.reportedErrors() == 1; }, 30s));
    // The exception must not cost the job its normal end: one callback and one message 43, as for
    // a job that returned.
    EXPECT_EQ(finished_calls.load(), 1);
    EXPECT_EQ(env.messages().count(43), 1);
}

TEST(KvThreadPool, JobsAddedByMessageRunWithTheirParameters)
{
    KvThreadPoolTestEnvironment env;
    // Starts at -1 so that a functor that never ran cannot be mistaken for one that was given a
    // side index.
    std::atomic<int> side{-1};
    const KvJobId id;
    postThreadPoolMessage(KvTPMessageAddJobWithParam::create(KvMessagePayloadAddThreadPoolJobWithParams(
        "Layout", id, KvJobGroupId::GrooveProcessing,
        [&](KvJobControlObject&, std::shared_ptr<KvJobFunctorParams> params) {
            // The functor receives the parameters as the base type and casts them back; a 3 here
            // shows that the object handed over in the message is the one that arrived.
            side = std::dynamic_pointer_cast<KvJobFunctorParams_SideIndex>(params)->m_side_index;
        },
        std::make_shared<KvJobFunctorParams_SideIndex>(3))));
    postStartThreadPoolJob(id);

    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::GrooveProcessing));
    EXPECT_EQ(side.load(), 3);
}

// One worker: the first job runs, the other two wait in the queue.
TEST(KvThreadPool, CancelReportsQueuedJobsAtOnceAndRunningJobOnlyAfterItStopped)
{
    KvThreadPoolTestEnvironment env(1);
    KvGate running;
    KvGate release;
    std::atomic<bool> saw_exit_signal{false};
    std::atomic<int> queued_runs{0};

    // The job stops in two steps: it first notices the exit signal, then stays at the release
    // gate. The time between the two is when the pool has asked for the stop but must not yet
    // report the job as ended.
    postJob("Runner", KvJobGroupId::GrooveProcessing, [&](KvJobControlObject& control) {
        running.open();
        KV::Test::waitUntil([&] { return control.getJob()->shouldExit(); });
        // Read again because the wait above may also have ended by its time limit.
        saw_exit_signal = control.getJob()->shouldExit();
        release.waitOpen();
    });
    postJob("Queued1", KvJobGroupId::GrooveProcessing, [&](KvJobControlObject&) { ++queued_runs; });
    postJob("Queued2", KvJobGroupId::GrooveProcessing, [&](KvJobControlObject&) { ++queued_runs; });
    // Stopping before the runner has begun would cancel it unrun like the other two, and there
    // would be no running job to observe.
    ASSERT_TRUE(running.waitOpen());

    stopAllJobsOfGroup(KvJobGroupId::GrooveProcessing, KV_SOURCE_LOCATION);

    // The two queued jobs are reported at once; the running one is not,
    // and the group is not announced finished while it still runs.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return env.messages().count(43) >= 2; }, 30s));
    // Two reports are already in; the extra pumping gives a wrong third 43 or an early 44 time to
    // show up.
    KV::Test::pumpMessageLoopFor(150ms);
    EXPECT_TRUE(saw_exit_signal.load());
    EXPECT_EQ(env.messages().count(43), 2);
    EXPECT_EQ(env.messages().count(44), 0);
    EXPECT_TRUE(env.pool().hasJobGroup(KvJobGroupId::GrooveProcessing));

    release.open();
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::GrooveProcessing));
    const auto seen = env.messages().seen();
    // Three jobs give three 43s and one 44. The two queued jobs come first, in either order, so
    // only the runner at index 2 and the group's end at index 3 are checked by position.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].job_name, "Runner");
    EXPECT_EQ(seen[3].id, 44);
    EXPECT_TRUE(seen[3].was_cancelled);
    EXPECT_EQ(seen[3].job_count, 3u);
    // Neither queued job ran, yet both are included in the job count of 3.
    EXPECT_EQ(queued_runs.load(), 0);
}

TEST(KvThreadPool, StoppedGroupRefusesNewJobsAndLaunchGivesNoId)
{
    KvThreadPoolTestEnvironment env(1);
    KvGate running;
    KvGate release;
    // This job ignores the exit signal and stays at the gate, which keeps the stopped group in the
    // pool for as long as the launches below need it.
    postJob("Runner", KvJobGroupId::LoadProject, [&](KvJobControlObject&) {
        running.open();
        release.waitOpen();
    });
    ASSERT_TRUE(running.waitOpen());
    stopAllJobsOfGroup(KvJobGroupId::LoadProject, KV_SOURCE_LOCATION);
    // A launch made before the stop is handled is still accepted and waits behind the runner on
    // the single worker, so the launch is repeated until one is refused.
    ASSERT_TRUE(KV::Test::waitUntil([&] {
        // The stop is handled on the pool thread; a refused launch shows it.
        auto refused = std::make_shared<std::atomic<bool>>(false);
        // Each attempt has its own flag, which the callback shares, because the callback of an
        // accepted attempt comes later. For a refused one the flag is read straight after the
        // call, so the callback must have run before launchJob returned.
        const auto id = env.pool().launchJob(
            "Late", [] {}, KvJobGroupId::LoadProject,
            [refused](KvJobControlObject& control) { *refused = control.m_cancelled.load() && control.m_finished.load(); });
        return id == KvJobId::null() && refused->load();
    }));
    release.open();
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::LoadProject));
}

TEST(KvThreadPool, InhibitedGroupDefersStartsUntilTheLastHoldIsLifted)
{
    KvThreadPoolTestEnvironment env;
    std::atomic<int> runs{0};
    const JobGroupIdVector groups{KvJobGroupId::MasterThumbnailGeneration};

    // Holds are counted per call: two here, so the first lift leaves one and the job stays
    // deferred, and the second leaves none and starts it. The false asks for deferral; true would
    // refuse new jobs.
    env.pool().inhibitJobGroupStart(groups, false);
    env.pool().inhibitJobGroupStart(groups, false);
    env.pool().launchJob("Thumb", [&] { ++runs; }, KvJobGroupId::MasterThumbnailGeneration, {});
    EXPECT_TRUE(env.pool().hasDeferredJobs());

    env.pool().uninhibitJobGroupStart(groups);
    // Time for a wrongly started job to run before the count is checked.
    KV::Test::pumpMessageLoopFor(100ms);
    EXPECT_EQ(runs.load(), 0);
    EXPECT_TRUE(env.pool().hasDeferredJobs());

    env.pool().uninhibitJobGroupStart(groups);
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::MasterThumbnailGeneration));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(env.pool().hasDeferredJobs());
}

// Counts the finished-callback calls per job; the gate opens when the
// expected number of calls has come. Must outlive the pool environment,
// whose teardown may still call back.
class FinishedCalls
{
public:
    // Size of the arrays below. The job index given to callback() and the getters must be from 0
    // to 3, as it is not checked.
    static constexpr int max_jobs = 4;

    // The expected number is the total over all jobs, not a number for each job.
    explicit FinishedCalls(int expected) : m_expected(expected) {}

    // The returned callback keeps a pointer to this object and a fixed job index. It stores both
    // flags before it counts, so whoever is woken by the gate reads values that are already
    // complete.
    KvJobControlObject::Callback callback(int job)
    {
        return [this, job](KvJobControlObject& control) {
            m_cancelled[job] = control.m_cancelled.load();
            m_finished_flag[job] = control.m_finished.load();
            ++m_calls[job];
            // Only the call that reaches the total opens the gate. With 2 expected, two calls for
            // the same job would open it as well, which is why the tests also check the count of
            // each job.
            if (++m_total == m_expected)
                m_all_called.open();
        };
    }
    bool waitAllCalled() { return m_all_called.waitOpen(); }
    int calls(int job) const { return m_calls[job].load(); }
    bool sawCancelled(int job) const { return m_cancelled[job].load(); }
    bool sawFinished(int job) const { return m_finished_flag[job].load(); }

private:
    const int m_expected;
    std::atomic<int> m_total{0};
    std::array<std::atomic<int>, max_jobs> m_calls{};
    std::array<std::atomic<bool>, max_jobs> m_cancelled{};
    std::array<std::atomic<bool>, max_jobs> m_finished_flag{};
    KvGate m_all_called;
};

// Jobs held back by an inhibited group and then stopped are all marked
// finished at once; the end report of each must still reach its group, and
// the group must end only after the last of them.
TEST(KvThreadPool, DeferredJobsStoppedBeforeTheirStartEachEndOnce)
{
    // Made outside the scope of the environment, so it is still there for callbacks during the
    // teardown.
    FinishedCalls calls(2);
    std::atomic<int> runs{0};
    {
        KvThreadPoolTestEnvironment env;
        const JobGroupIdVector groups{KvJobGroupId::LoadProject};
        env.pool().inhibitJobGroupStart(groups, false);
        for (int job = 0; job < 2; ++job)
            EXPECT_FALSE(env.pool().launchJob("Deferred" + std::to_string(job), [&] { ++runs; },
                                              KvJobGroupId::LoadProject, calls.callback(job))
                         == KvJobId::null());
        ASSERT_TRUE(env.pool().hasDeferredJobs());

        stopAllJobsOfGroup(KvJobGroupId::LoadProject, KV_SOURCE_LOCATION);
        // Needs both callbacks, so a stop that ended only one of the two deferred jobs would fail
        // here.
        ASSERT_TRUE(calls.waitAllCalled());
        ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::LoadProject));
        const auto seen = env.messages().seen();
        // Two jobs, two 43s and then a single 44: the group may not end after the first report,
        // although both jobs are already marked finished by then.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].id, 43);
        EXPECT_EQ(seen[1].id, 43);
        EXPECT_EQ(seen[2].id, 44);
        EXPECT_TRUE(seen[2].was_cancelled);
        EXPECT_EQ(seen[2].job_count, 2u);

        // Lifting the hold starts nothing of the ended group.
        env.pool().uninhibitJobGroupStart(groups);
        EXPECT_FALSE(env.pool().hasDeferredJobs());
    }
    // Checked once the pool and its workers are gone, when no late start can change the number.
    EXPECT_EQ(runs.load(), 0);
    for (int job = 0; job < 2; ++job)
    {
        EXPECT_EQ(calls.calls(job), 1) << job;
        EXPECT_TRUE(calls.sawCancelled(job)) << job;
        EXPECT_TRUE(calls.sawFinished(job)) << job;
    }
}

// Whichever way a job ends, its finished callback is called exactly once;
// counted after the environment (pool, its thread) is gone, so a late second
// call would show.
TEST(KvThreadPool, EveryEndCallsTheFinishedCallbackExactlyOnce)
{
    // One row of the table below: how to set up the pool, how to bring its jobs to their end, and
    // what the callbacks must have seen. A new way of ending a job needs only a new row.
    struct EndPath
    {
        const char* name;
        int workers;
        // Number of callbacks to wait for; drive must use the job indices from 0 up to this number
        // less one.
        int jobs;
        // Expected cancel flag, the same for all jobs of the row.
        bool cancelled;
        // Runs while the environment is alive. A failed ASSERT inside it leaves only the lambda,
        // so the checks after the teardown still take place.
        std::function<void(KvThreadPoolTestEnvironment&, FinishedCalls&)> drive;
        // What the pool's end reports it found left, or null.
        const char* left_at_the_end = nullptr;
    };
    // Launches a job that runs until it is told to stop; returns once it runs.
    const auto launch_until_stopped = [](KvThreadPoolTestEnvironment& env, KvJobGroupId group,
                                         KvJobControlObject::Callback finished) {
        // Shared with the job, which may outlive this call if the wait below times out.
        auto running = std::make_shared<KvGate>();
        env.pool().launchJob(
            "Running",
            [running] {
                running->open();
                auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
                // The limit lets the job end by itself if the stop never comes.
                KV::Test::waitUntil([job] { return job->shouldExit(); }, 20s);
            },
            group, std::move(finished));
        return running->waitOpen();
    };
    const std::vector<EndPath> paths{
        {"ran", 2, 1, false,
         [](KvThreadPoolTestEnvironment& env, FinishedCalls& calls) {
             env.pool().launchJob("Ran", [] {}, KvJobGroupId::StandAlone, calls.callback(0));
             ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone));
         }},
        {"refused", 2, 1, true,
         [](KvThreadPoolTestEnvironment& env, FinishedCalls& calls) {
             // With true the group refuses jobs instead of deferring them, so the launch gives a
             // null id but still owes its callback.
             env.pool().inhibitJobGroupStart({KvJobGroupId::ClearGroove}, true);
             EXPECT_TRUE(env.pool().launchJob("Refused", [] {}, KvJobGroupId::ClearGroove, calls.callback(0))
                         == KvJobId::null());
             env.pool().uninhibitJobGroupStart({KvJobGroupId::ClearGroove}, true);
             // A refused job must not leave an empty group behind.
             EXPECT_FALSE(env.pool().hasJobGroup(KvJobGroupId::ClearGroove));
         }},
        {"added, stopped before its start was asked", 2, 1, true,
         [](KvThreadPoolTestEnvironment& env, FinishedCalls& calls) {
             // With start false the job sits in its group with no start requested, a state that
             // launchJob does not offer.
             postJob("Unstarted", KvJobGroupId::SaveProjectBundle, [](KvJobControlObject&) {}, false, calls.callback(0));
             // The add is handled on the pool thread, so the group appears only some time after
             // the post.
             ASSERT_TRUE(KV::Test::waitUntil([&] { return env.pool().hasJobGroup(KvJobGroupId::SaveProjectBundle); }));
             stopAllJobsOfGroup(KvJobGroupId::SaveProjectBundle, KV_SOURCE_LOCATION);
             ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::SaveProjectBundle));
         }},
        {"group stopped: one running, one queued behind it", 1, 2, true,
         [launch_until_stopped](KvThreadPoolTestEnvironment& env, FinishedCalls& calls) {
             // The row has one worker, and this job occupies it, so the next one can only queue.
             // One stop then covers both a running and a waiting job.
             ASSERT_TRUE(launch_until_stopped(env, KvJobGroupId::GrooveProcessing, calls.callback(0)));
             env.pool().launchJob("Queued", [] {}, KvJobGroupId::GrooveProcessing, calls.callback(1));
             stopAllJobsOfGroup(KvJobGroupId::GrooveProcessing, KV_SOURCE_LOCATION);
             ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::GrooveProcessing));
         }},
        {"pool shutting down: cancel all stops a running job", 2, 1, true,
         [launch_until_stopped](KvThreadPoolTestEnvironment& env, FinishedCalls& calls) {
             ASSERT_TRUE(launch_until_stopped(env, KvJobGroupId::StandAlone, calls.callback(0)));
             // No wait for the group's end is needed: the call itself returns only when the
             // running job is over.
             env.pool().cancelAllAndWaitForFinishedJobs();
         }},
        // The end report comes after the pool's message thread stopped and is
        // dropped; the pool's teardown calls back instead.
        {"message thread gone before the job ended", 2, 1, true,
         [](KvThreadPoolTestEnvironment& env, FinishedCalls& calls) {
             auto running = std::make_shared<KvGate>();
             auto release = std::make_shared<KvGate>();
             // launchJob gives back only an id, so the job publishes its own pointer for the check
             // that the workers have let it go.
             auto job = std::make_shared<std::atomic<KvJob*>>(nullptr);
             env.pool().launchJob(
                 "Late",
                 [=] {
                     *job = dynamic_cast<KvJob*>(juce::ThreadPoolJob::getCurrentThreadPoolJob());
                     running->open();
                     release->waitOpen();
                 },
                 KvJobGroupId::StandAlone, calls.callback(0));
             ASSERT_TRUE(running->waitOpen());
             // The order is the point of this row: the job is held while the message thread stops,
             // and is released only afterwards, so its end report finds nobody to take it.
             env.thread().stopThreadAndWait();
             release->open();
             // Its report has been offered to (and dropped by) the stopped
             // thread, and the workers have let it go.
             ASSERT_TRUE(KV::Test::waitUntil(
                 [job] { return job->load()->hasFinished() && !job->load()->isRunning(); }));
             // Still no callback at this point. It comes from the teardown, and the row expects
             // the job to be marked cancelled then, although its functor ran to the end.
             EXPECT_EQ(calls.calls(0), 0);
         },
         // Its group is left: the pool's end reports it.
         "m_job_group_map.size() == 0"},
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.name);
        // Declared before the environment and so destroyed after it, because some rows get their
        // callback only during the teardown.
        FinishedCalls calls(path.jobs);
        {
            // Also declared before the environment: the expectation has to be in force while the
            // pool's destructor runs, since that is where the check fails.
            std::optional<KV::Test::KvExpectedFailedChecks> left;
            if (path.left_at_the_end != nullptr)
                left.emplace(path.left_at_the_end);
            KvThreadPoolTestEnvironment env(path.workers);
            path.drive(env, calls);
        }
        ASSERT_TRUE(calls.waitAllCalled());
        for (int job = 0; job < path.jobs; ++job)
        {
            EXPECT_EQ(calls.calls(job), 1) << job;
            EXPECT_TRUE(calls.sawFinished(job)) << job;
            EXPECT_EQ(calls.sawCancelled(job), path.cancelled) << job;
        }
    }
}

TEST(KvThreadPool, StartOfUnknownJobIsReported)
{
    KV::Test::KvLogCapture log;
    KvThreadPoolTestEnvironment env;
    // A fresh id that belongs to no job; a new KvJobId is unique, not null.
    const KvJobId unknown;
    postStartThreadPoolJob(unknown);
    // The start request is handled on the pool thread, so the log line has to be waited for.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return log.contains("Job start requested but not found in internal list. JobId:"); }));
    EXPECT_TRUE(log.contains("JobId:" + unknown.toStdString()));
}

TEST(KvThreadPool, StatusReportListsGroupsAndJobs)
{
    KV::Test::KvLogCapture log;
    KvThreadPoolTestEnvironment env;
    env.pool().logStatus();
    EXPECT_TRUE(log.contains("Currently no worker threads active in thread pool."));

    // Deferring the group keeps both jobs pending, so the counts in the report do not depend on
    // how fast a worker is.
    env.pool().inhibitJobGroupStart({KvJobGroupId::PreviewThumbnailGeneration}, false);
    env.pool().launchJob("First", [] {}, KvJobGroupId::PreviewThumbnailGeneration, {});
    env.pool().launchJob("Second", [] {}, KvJobGroupId::PreviewThumbnailGeneration, {});
    // Drops what was logged up to here, so that only the report asked for next is examined.
    log.clear();
    env.pool().logStatus();

    const auto lines = log.lines();
    // Other lines may be logged in between, so only the heading, the group lines and the job lines
    // are kept. One heading, one group and two jobs make 4.
    std::vector<std::string> report;
    for (const auto& line : lines)
        if (line.find("Status of worker threads") != std::string::npos || line.find(" - Group:") != std::string::npos
            || line.find("   - [") != std::string::npos)
            report.push_back(line);
    ASSERT_EQ(report.size(), 4u);
    EXPECT_NE(report[0].find("Status of worker threads in thread pool:"), std::string::npos);
    EXPECT_NE(report[1].find(" - Group: PreviewThumbnailGeneration: Pending/Running/Finished = 2/0/0"),
              std::string::npos);
    EXPECT_NE(report[2].find("|Pending|SFC:000|\"First\"]"), std::string::npos);
    EXPECT_NE(report[3].find("|Pending|SFC:000|\"Second\"]"), std::string::npos);

    env.pool().uninhibitJobGroupStart({KvJobGroupId::PreviewThumbnailGeneration});
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::PreviewThumbnailGeneration));
}

TEST(KvThreadPool, JobProgressReachesRegisteredConsumersAsGroupPercentage)
{
    struct Consumer : KvIProgressConsumer
    {
        void start(KvJobGroupId) override { ++starts; }
        void progressUpdate(double progress, juce::String) override { last = progress; }
        void stop() override { ++stops; }
        // Atomic because the pool's threads call the consumer while the test reads it.
        std::atomic<int> starts{0}, stops{0};
        std::atomic<double> last{-1};
    };
    KvThreadPoolTestEnvironment env;
    auto consumer = std::make_shared<Consumer>();
    env.pool().addProgressConsumer(consumer, KvJobGroupId::SaveProjectBundle);
    KvGate release;
    env.pool().launchJob(
        "Save", [&] { release.waitOpen(); }, KvJobGroupId::SaveProjectBundle, {});
    // The job is held until the start has arrived, so the start is seen while the group is
    // certainly still active.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return consumer->starts.load() == 1; }));
    release.open();
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::SaveProjectBundle));
    // The group has one job, and that job has ended, so the group stands at 100 even though the
    // job never set a value itself.
    EXPECT_EQ(consumer->last.load(), 100.0);
    EXPECT_EQ(consumer->stops.load(), 1);
    env.pool().removeProgressConsumer(consumer, KvJobGroupId::SaveProjectBundle);
}

TEST(KvThreadPool, RemoveProgressConsumerRemovesThatConsumer)
{
    struct Consumer : KvIProgressConsumer
    {
        void start(KvJobGroupId) override { ++starts; }
        void progressUpdate(double, juce::String) override {}
        void stop() override {}
        std::atomic<int> starts{0};
    };
    KvThreadPoolTestEnvironment env;
    auto first = std::make_shared<Consumer>();
    auto second = std::make_shared<Consumer>();
    env.pool().addProgressConsumer(first, KvJobGroupId::LoadProject);
    env.pool().addProgressConsumer(second, KvJobGroupId::LoadProject);
    // Removes the later of two consumers of the same type and group. Removing by position or
    // clearing the list would also take out the first, and its count of 1 below would fail.
    env.pool().removeProgressConsumer(second, KvJobGroupId::LoadProject);

    env.pool().launchJob("Load", [] {}, KvJobGroupId::LoadProject, {});
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::LoadProject));
    EXPECT_EQ(first->starts.load(), 1);
    EXPECT_EQ(second->starts.load(), 0);
}

TEST(KvThreadPool, SetJobProgressValueTruncatesAndIgnoresUnknownIds)
{
    struct Consumer : KvIProgressConsumer
    {
        void start(KvJobGroupId) override {}
        void progressUpdate(double progress, juce::String) override
        {
            last = progress;
            ++updates;
        }
        void stop() override {}
        std::atomic<double> last{-1};
        std::atomic<int> updates{0};
    };
    KvThreadPoolTestEnvironment env;
    auto consumer = std::make_shared<Consumer>();
    env.pool().addProgressConsumer(consumer, KvJobGroupId::ClearGroove);
    // Keeps the job from running, as its end would send progress of its own and spoil the count of
    // updates.
    env.pool().inhibitJobGroupStart({KvJobGroupId::ClearGroove}, false);
    const auto id = env.pool().launchJob("Clear", [] {}, KvJobGroupId::ClearGroove, {});

    // The fraction is cut off, not rounded: 37.9 arrives as 37. As the only job of the group, its
    // value is also the group's percentage.
    env.pool().setJobProgressValue(id, 37.9);
    EXPECT_EQ(consumer->last.load(), 37.0);
    env.pool().setJobProgressValue(KvJobId(), 50.0);
    // Still 1 from the call before: an id without a job tells the consumers nothing.
    EXPECT_EQ(consumer->updates.load(), 1);

    env.pool().uninhibitJobGroupStart({KvJobGroupId::ClearGroove});
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::ClearGroove));
}

TEST(KvThreadPool, CancelAllAndWaitStopsRunningJobsAndReportsWorkersFinished)
{
    KvThreadPoolTestEnvironment env;
    std::atomic<bool> stopped{false};
    KvGate running;
    env.pool().launchJob(
        "Endless",
        [&] {
            running.open();
            auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
            KV::Test::waitUntil([job] { return job->shouldExit(); }, 20s);
            stopped = true;
        },
        KvJobGroupId::StandAlone, {});
    // Makes sure that the cancel meets a running job; one that has not started would be dropped
    // and never set stopped.
    ASSERT_TRUE(running.waitOpen());

    env.pool().cancelAllAndWaitForFinishedJobs();
    // Checked without polling, because the call may return only after the job's functor is
    // through.
    EXPECT_TRUE(stopped.load());
    EXPECT_FALSE(env.pool().hasJobGroup(KvJobGroupId::StandAlone));
    // The shutdown synchronizer is told about the workers here; the pool's message thread reports
    // separately when it stops.
    EXPECT_TRUE(env.synchronizer().hasReported(KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit::ThreadPoolWorkerThreads));
}

TEST(KvThreadPool, CancelAndWaitForGroupsThatDoNotExistReturns)
{
    KvThreadPoolTestEnvironment env;
    const auto start = std::chrono::steady_clock::now();
    // The group was never created, so there is no end to wait for. The limit is wide so that a
    // slow machine does not fail the test.
    env.pool().cancelAndWaitForFinishedJobs({KvJobGroupId::ClearGroove}, KV_SOURCE_LOCATION);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(KvThreadPool, ShutdownMessageStopsThePoolThreadWhichReportsAndDropsLateMessages)
{
    KV::Test::KvLogCapture log;
    KvThreadPoolTestEnvironment env;
    // The workers are finished first; the shutdown message then only has to end the message
    // thread.
    env.pool().cancelAllAndWaitForFinishedJobs();
    KV::Threading::KvMessageApplicationIsShuttingDown shutting_down;
    KV::Messaging::KvMessageHandler::postMessageSync(&shutting_down);

    // Delivering the message only asks the thread to stop, so its actual end is waited for.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return env.thread().hasThreadFinished(); }));
    EXPECT_TRUE(env.synchronizer().hasReported(KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit::ThreadPoolThread));
    // Posted after the thread has ended. The message is dropped on the calling thread, so the log
    // line can be checked at once.
    postStartThreadPoolJob(KvJobId());
    EXPECT_TRUE(log.contains("Program is shutting down, so message is not queued and thus dismissed."));
}
} // namespace

namespace
{
using namespace KV::ThreadPool;
using namespace std::chrono_literals;

// Both callers would wait for work that only they themselves can do.
TEST(KvThreadPoolCancelAndWait, RefusedWhereItCouldNeverReturn)
{
    KvThreadPoolTestEnvironment env;
    KV::Test::KvFailedCheckRecorder checks;
    // Raised after each refused call, so a 2 shows that both calls came back to their callers and
    // did not wait or throw.
    std::atomic<int> returned{0};

    const KV::Test::KvExpectedFailedChecks in_job("inside a job of a listed group");
    const KV::Test::KvExpectedFailedChecks on_message_thread("on the thread pool message thread");
    env.pool().launchJob(
        "SelfCancel",
        [&] {
            // The job belongs to the group it wants to wait for, so it would be waiting for its
            // own end.
            env.pool().cancelAndWaitForFinishedJobs({KvJobGroupId::ClearGroove}, KV_SOURCE_LOCATION);
            ++returned;
        },
        KvJobGroupId::ClearGroove,
        // The job-finished callback runs on the pool's message thread.
        [&](KvJobControlObject&) {
            // StandAlone has no jobs here, yet the call is refused: what counts is the calling
            // thread, which has to stay free to handle the end reports.
            env.pool().cancelAndWaitForFinishedJobs({KvJobGroupId::StandAlone}, KV_SOURCE_LOCATION);
            ++returned;
        });

    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::ClearGroove));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return returned.load() == 2; }, 30s));
    EXPECT_EQ(checks.count("inside a job of a listed group"), 1);
    EXPECT_EQ(checks.count("on the thread pool message thread"), 1);
}

// A group leaving the pool wakes the cancel waits: with an hour between
// their other looks they still return as soon as nothing is left to wait for.
TEST(KvThreadPoolCancelAndWait, ReturnsAsSoonAsNoCancelledGroupIsLeft)
{
    KvThreadPoolTestEnvironment env;
    // With so long a step, only a wake-up by the leaving group can end a wait within the 30
    // seconds allowed below.
    env.pool().setCancelWaitPollStep(1h);
    // A job that ends once it is stopped and the test lets it.
    const auto launchStoppable = [&env](KvJobGroupId group, KvGate& started, KvGate& stopped, KvGate& let_end) {
        env.pool().launchJob(
            "Stoppable",
            [&started, &stopped, &let_end] {
                started.open();
                auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
                // The gate opens only if the stop really came. If the wait times out it stays
                // shut, and the test fails at that gate.
                if (KV::Test::waitUntil([job] { return job->shouldExit(); }, 20s))
                    stopped.open();
                let_end.waitOpen(20s);
            },
            group, {});
    };

    struct Case
    {
        const char* name;
        bool with_job;
        // Chooses the call under test: true for the wait on all groups, false for the wait on a
        // list.
        bool every_group;
    };
    for (const auto& c : {Case{"no listed group exists", false, false}, Case{"the listed group ends", true, false},
                          Case{"every group ends", true, true}})
    {
        SCOPED_TRACE(c.name);
        KvGate started;
        KvGate stopped;
        KvGate let_end;
        if (c.with_job)
        {
            launchStoppable(KvJobGroupId::ClearGroove, started, stopped, let_end);
            // Cancelled before it runs, a job is dropped unrun and never sees the stop.
            ASSERT_TRUE(started.waitOpen(20s));
        }
        {
            // The listed variant also names StandAlone, which has no jobs in any case, so a
            // missing group must not delay the return when the other one ends.
            KV::Test::KvBoundedThread waiter([&] {
                if (c.every_group)
                    env.pool().cancelAllAndWaitForFinishedJobs();
                else
                    env.pool().cancelAndWaitForFinishedJobs({KvJobGroupId::ClearGroove, KvJobGroupId::StandAlone},
                                                            KV_SOURCE_LOCATION);
            });
            if (c.with_job)
            {
                // The group is stopped, so the wait has begun; now it ends.
                ASSERT_TRUE(stopped.waitOpen(20s));
                // Opened only after the stop was seen, so the job cannot end before the cancel
                // reaches it.
                let_end.open();
            }
            // A wait still pausing sleeps for an hour: tearing down would hang.
            KV::Test::exitUnless(waiter.waitFor(30s), "A cancel wait");
        }
        EXPECT_FALSE(env.pool().hasJobGroup(KvJobGroupId::ClearGroove));
    }
}

// A group out of the pool's list whose finished callback still runs has not
// ended: a cancel wait begun meanwhile returns only after the callback did,
// or its caller frees what the callback uses (the pool itself, at shut-down).
// The callback is let go as the wait begins, so either may come first: the
// rounds make a wait that looks while the callback still runs near-certain.
TEST(KvThreadPoolCancelAndWait, WaitsForTheCallbacksOfAGroupThatIsEnding)
{
    for (int round = 0; round < 20; ++round)
        for (const bool every_group : {false, true})
        {
            SCOPED_TRACE(every_group ? "cancel all" : "cancel the group");
            KvThreadPoolTestEnvironment env;
            env.pool().setCancelWaitPollStep(std::chrono::hours(1));
            std::atomic<int> finished_calls{0};
            KvGate callback_running;
            KvGate release;
            env.pool().launchJob(
                "Ending", [] {}, KvJobGroupId::ClearGroove,
                [&](KvJobControlObject&) {
                    callback_running.open();
                    release.waitOpen(60s);
                    ++finished_calls;
                });
            ASSERT_TRUE(callback_running.waitOpen(30s));

            // Three outcomes can be told apart: -1 if the wait never returned, 0 if it returned
            // before the callback was done, and 1 if it returned after it.
            std::atomic<int> finished_when_returned{-1};
            KvGate waiting;
            {
                KV::Test::KvBoundedThread waiter([&] {
                    // Opened just before the cancel call, not from within it, so the release may
                    // fall before, during or after the wait's first look at the groups.
                    waiting.open();
                    if (every_group)
                        env.pool().cancelAllAndWaitForFinishedJobs();
                    else
                        env.pool().cancelAndWaitForFinishedJobs({KvJobGroupId::ClearGroove}, KV_SOURCE_LOCATION);
                    // Read directly after the return, before a callback that is still running
                    // could catch up and hide an early return.
                    finished_when_returned = finished_calls.load();
                });
                ASSERT_TRUE(waiting.waitOpen(30s));
                release.open();
                KV::Test::exitUnless(waiter.waitFor(30s), "A cancel wait");
            }
            ASSERT_EQ(finished_when_returned.load(), 1);
        }
}
} // namespace

namespace
{
using namespace KV::ThreadPool;
using namespace std::chrono_literals;

// Workers report progress (group lock) while the pool thread takes end
// reports (pool lock, then group lock) and this thread adds jobs and reads
// the pool (pool lock, then the logger's block slot): nothing may deadlock.
TEST(KvThreadPoolStress, ProgressEndReportsAndCallsInterleaveWithoutDeadlock)
{
    struct Consumer : KvIProgressConsumer
    {
        void start(KvJobGroupId) override {}
        void progressUpdate(double, juce::String) override { ++updates; }
        void stop() override {}
        std::atomic<int> updates{0};
    };
    // Four workers for eight jobs let several jobs report progress at the same time while others
    // are still queued.
    KvThreadPoolTestEnvironment env(4);
    auto consumer = std::make_shared<Consumer>();
    env.pool().addProgressConsumer(consumer, KvJobGroupId::GrooveProcessing);

    for (int i = 0; i < 8; ++i)
        env.pool().launchJob(
            "Stress" + std::to_string(i),
            [] {
                auto* job = dynamic_cast<KvJob*>(juce::ThreadPoolJob::getCurrentThreadPoolJob());
                // Each job sets 0, 5, 10 and so on up to 100, which makes 21 values and 168 over
                // the eight jobs.
                for (int value = 0; value <= 100; value += 5)
                    job->getControlObject().setProgressValue(value);
            },
            KvJobGroupId::GrooveProcessing, {});

    // If the group does not end, the loop stops after 20 seconds and the check below it fails.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (env.pool().hasJobGroup(KvJobGroupId::GrooveProcessing) && std::chrono::steady_clock::now() < deadline)
    {
        // Launched on each pass, these short jobs keep a second group starting and ending while
        // the first reports progress.
        env.pool().launchJob("Side", [] {}, KvJobGroupId::StandAlone, {});
        env.pool().logStatus();
        // Lets the posted messages be delivered, so that they do not pile up while the loop runs.
        KV::Test::pumpMessageLoopFor(1ms);
    }
    EXPECT_FALSE(env.pool().hasJobGroup(KvJobGroupId::GrooveProcessing));
    EXPECT_GT(consumer->updates.load(), 0);
}
} // namespace

namespace
{
using namespace KV::ThreadPool;
using namespace std::chrono_literals;

TEST(KvThreadPoolLogSlot, BothJobKindsGiveBackTheLoggerBlockSlot)
{
    KvThreadPoolTestEnvironment env;
    // The functor takes the slot and does not end it, so it is left to the pool to give it back
    // when the job is over.
    env.pool().launchJob("Plain", [] { KvLogger::beginMultipleLogs(); }, KvJobGroupId::StandAlone, {});
    const KvJobId id;
    // The same with a functor that takes parameters, the other kind of job; the parameter value is
    // not used.
    postThreadPoolMessage(KvTPMessageAddJobWithParam::create(KvMessagePayloadAddThreadPoolJobWithParams(
        "WithParams", id, KvJobGroupId::GrooveProcessing,
        [](KvJobControlObject&, std::shared_ptr<KvJobFunctorParams>) { KvLogger::beginMultipleLogs(); },
        std::make_shared<KvJobFunctorParams_SideIndex>(0))));
    postStartThreadPoolJob(id);
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone));
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::GrooveProcessing));

    // The slot is free: another thread takes it at the first try.
    EXPECT_TRUE(KV::Test::isLogSlotFree());
}
} // namespace
