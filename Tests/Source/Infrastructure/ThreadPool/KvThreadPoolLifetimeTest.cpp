#include "Infrastructure/ThreadPool/KvThreadPoolJobGroup.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Logging/KvLog.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"
#include "Support/KvFailedChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace KV::ThreadPool;
using namespace std::chrono_literals;
using KV::Test::KvGate;
using KV::Test::KvThreadPoolTestEnvironment;

// Writes down every call in arrival order; each call can be held at a gate.
class RecordingConsumer : public KvIProgressConsumer
{
public:
    void start(KvJobGroupId) override { record("start"); }
    void progressUpdate(double progress, juce::String) override
    {
        if (m_hold_first_update.exchange(false))
        {
            m_first_update_entered.open();
            m_release_first_update.waitOpen();
        }
        record(std::to_string(static_cast<int>(progress)));
    }
    void stop() override { record("stop"); }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    std::atomic<bool> m_hold_first_update{false};
    KvGate m_first_update_entered;
    KvGate m_release_first_update;

private:
    void record(std::string call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// A cancel-and-wait lock waits for the groups that exist when it cancels. A
// job added meanwhile (here by the finished callback of the cancelled job,
// as a project handler does) makes a fresh group that the lock itself holds
// back: waiting for that one would never end.
TEST(KvThreadPoolCancelWait, JobAddedDuringTheWaitDoesNotHoldTheWaitForEver)
{
    KvThreadPoolTestEnvironment env;
    const JobGroupIdVector groups{KvJobGroupId::LoadProject};
    KvGate running;
    std::atomic<bool> follow_up_ran{false};
    std::atomic<bool> follow_up_launched{false};
    auto& pool = env.pool();
    pool.launchJob(
        "First",
        [&] {
            running.open();
            auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
            while (!job->shouldExit())
                std::this_thread::sleep_for(1ms);
        },
        KvJobGroupId::LoadProject,
        [&](KvJobControlObject&) {
            pool.launchJob("FollowUp", [&] { follow_up_ran = true; }, KvJobGroupId::LoadProject, {});
            follow_up_launched = true;
        });
    ASSERT_TRUE(running.waitOpen());

    KvGate lock_constructed;
    std::thread locker([&] {
        KvThreadPoolJobLock lock(JobLockMode::CancelAndWaitForFinishedJobs, groups, KV_SOURCE_LOCATION);
        lock_constructed.open();
    });
    // The pool thread posts the application messages; pump them meanwhile.
    const bool returned = KV::Test::pumpMessageLoopUntil([&] { return lock_constructed.waitOpen(0ms); }, 30s);
    if (!returned)
    {
        // Unblock the waiter so that the test ends: cancelling the fresh group lets the wait finish.
        env.pool().cancelAllAndWaitForFinishedJobs();
    }
    locker.join();
    EXPECT_TRUE(returned) << "the cancel-and-wait lock never returned";
    EXPECT_TRUE(follow_up_launched.load());
    // Held back while the lock lived, it runs once the lock is gone.
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::LoadProject, 2, 30s));
    EXPECT_TRUE(follow_up_ran.load());
}

// The framework's own end of a pool gives each worker half a second to leave
// and then kills it; on a busy machine that hits an idle worker that merely
// was not scheduled in time. The pool's end waits for every worker instead.
// The slow worker is made here by a signal whose handler holds the worker for
// longer than that half second.
std::atomic<bool> g_worker_held{false};
std::atomic<bool> g_worker_released{false};

void holdWorker(int)
{
    g_worker_held = true;
    timespec pause{0, 800'000'000};
    while (nanosleep(&pause, &pause) != 0)
    {
    }
    g_worker_released = true;
}

TEST(KvThreadPoolLifetime, EndingThePoolWaitsForASlowWorkerInsteadOfKillingIt)
{
    struct sigaction hold = {};
    hold.sa_handler = holdWorker;
    sigemptyset(&hold.sa_mask);
    struct sigaction previous = {};
    const int signal_number = SIGRTMIN + 3;
    ASSERT_EQ(sigaction(signal_number, &hold, &previous), 0);
    g_worker_held = false;
    g_worker_released = false;
    {
        KvThreadPoolTestEnvironment env(1);
        std::atomic<pthread_t> worker{};
        env.pool().launchJob("FindWorker", [&] { worker = pthread_self(); }, KvJobGroupId::StandAlone, {});
        ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone));
        // Idle again, the worker is held as the pool ends.
        ASSERT_EQ(pthread_kill(worker.load(), signal_number), 0);
        ASSERT_TRUE(KV::Test::waitUntil([] { return g_worker_held.load(); }, 30s));
    }
    EXPECT_TRUE(g_worker_released.load());
    sigaction(signal_number, &previous, nullptr);
}

// A job that outlives its group (the group's waits for it timed out) still
// reports progress; that must not reach the freed group.
TEST(KvThreadPoolLifetime, JobKeptAliveAfterItsGroupEndsDoesNotCallIntoIt)
{
    KvThreadPoolTestEnvironment env;
    juce::ThreadPool workers(1);
    KvGate started;
    KvGate release;
    KvGate reported;
    auto* job = new KvJob(
        "Kept", KvJobId(), KvJobGroupId::StandAlone,
        [&](KvJobControlObject& control) {
            started.open();
            release.waitOpen(30s);
            control.setProgressValue(50);
            reported.open();
        },
        {});
    {
        // The group reports the removal it gave up, as it must.
        const KV::Test::KvExpectedFailedChecks gave_up(
            "m_thread_pool.removeJob(job, interruptRunningJobs, timeOutMilliseconds)");
        auto group = std::make_shared<KvJobGroup>(KvJobGroupId::StandAlone, workers, 10);
        group->addProgressConsumer(std::make_shared<RecordingConsumer>(), KvJobGroupId::StandAlone);
        KvDeferredActions actions;
        ASSERT_TRUE(group->addJob(job, actions));
        for (auto& action : actions)
            action();
        workers.addJob(job, false);
        ASSERT_TRUE(started.waitOpen(30s));
        // Both removal waits time out: the group leaves the running job alive.
    }
    release.open();
    ASSERT_TRUE(reported.waitOpen(30s));
    ASSERT_TRUE(workers.removeJob(job, false, 30000));
    delete job;
}

// Progress reaches the consumers in the order it was computed, never under
// the pool's lock: a value set while another is still being delivered waits
// its turn instead of overtaking it.
TEST(KvThreadPoolProgress, ValuesReachTheConsumerInOrder)
{
    KvThreadPoolTestEnvironment env;
    auto consumer = std::make_shared<RecordingConsumer>();
    consumer->m_hold_first_update = true;
    env.pool().addProgressConsumer(consumer, KvJobGroupId::GrooveProcessing);

    KvGate launched;
    KvGate job_may_end;
    const auto id = env.pool().launchJob(
        "Layout",
        [&] {
            // After the launching thread has told the start: the worker delivers 50 itself.
            launched.waitOpen(30s);
            auto* job = dynamic_cast<KvJob*>(juce::ThreadPoolJob::getCurrentThreadPoolJob());
            job->getControlObject().setProgressValue(50);
            job_may_end.waitOpen(30s);
        },
        KvJobGroupId::GrooveProcessing, {});
    launched.open();
    ASSERT_TRUE(consumer->m_first_update_entered.waitOpen(30s));

    // The worker is inside the consumer with 50; this value comes later and
    // must be told after it. The call returns without waiting for the worker.
    env.pool().setJobProgressValue(id, 75);
    consumer->m_release_first_update.open();
    job_may_end.open();
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::GrooveProcessing, 1, 30s));
    ASSERT_TRUE(KV::Test::waitUntil([&] { return !consumer->calls().empty() && consumer->calls().back() == "stop"; }, 30s));

    const auto calls = consumer->calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "start");
    std::vector<int> values;
    for (std::size_t i = 1; i + 1 < calls.size(); ++i)
        values.push_back(std::stoi(calls[i]));
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << ::testing::PrintToString(calls);
    EXPECT_EQ(values.front(), 50);
    EXPECT_EQ(values.back(), 100);
    env.pool().removeProgressConsumer(consumer, KvJobGroupId::GrooveProcessing);
}

// The first consumer's start is slow; the short job ends meanwhile. The
// second consumer must still see start before stop.
TEST(KvThreadPoolProgress, ShortJobsStopComesAfterItsStart)
{
    struct SlowStart : KvIProgressConsumer
    {
        explicit SlowStart(KvThreadPool& pool) : m_pool(pool) {}
        void start(KvJobGroupId group) override
        {
            // On the launching thread: returns once the group has ended (or
            // after the generous bound). A worker that delivers the start
            // itself must not wait for its own job's end.
            if (juce::ThreadPoolJob::getCurrentThreadPoolJob() == nullptr)
                KV::Test::waitUntil([&] { return !m_pool.hasJobGroup(group); }, 30s);
        }
        void progressUpdate(double, juce::String) override {}
        void stop() override {}
        KvThreadPool& m_pool;
    };
    KvThreadPoolTestEnvironment env;
    auto slow = std::make_shared<SlowStart>(env.pool());
    auto recorder = std::make_shared<RecordingConsumer>();
    env.pool().addProgressConsumer(slow, KvJobGroupId::StandAlone);
    env.pool().addProgressConsumer(recorder, KvJobGroupId::StandAlone);

    env.pool().launchJob("Short", [] {}, KvJobGroupId::StandAlone, {});
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone, 1, 30s));
    ASSERT_TRUE(KV::Test::waitUntil([&] { return recorder->calls().size() >= 2 && recorder->calls().back() == "stop"; }, 30s));
    EXPECT_EQ(recorder->calls().front(), "start");
    env.pool().removeProgressConsumer(slow, KvJobGroupId::StandAlone);
    env.pool().removeProgressConsumer(recorder, KvJobGroupId::StandAlone);
}

// Message 43 outlives the job its group deletes: the control object it
// carries leads neither to the job nor into the group.
TEST(KvThreadPoolMessages, JobFinishedMessageCarriesNoPointerToTheJob)
{
    KvThreadPoolTestEnvironment env;
    struct Capture : KV::Messaging::KvMessageListener<Capture>
    {
        Capture() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &Capture::on); }
        ~Capture() override { stopListening(); }
        void on(const KV::Test::KvMessageThreadPoolJobFinished& message)
        {
            const auto& control = message.getPayload().getControlObject();
            job = control.getJob();
            progress_callback = static_cast<bool>(control.m_progress_callback);
            finished_callback = static_cast<bool>(control.m_job_finished_callback);
            name = message.getPayload().getJobName().toStdString();
            ++seen;
        }
        KvJob* job = reinterpret_cast<KvJob*>(1);
        bool progress_callback = true;
        bool finished_callback = true;
        std::string name;
        int seen = 0;
    } capture;
    env.pool().launchJob("Named", [] {}, KvJobGroupId::StandAlone, [](KvJobControlObject&) {});
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone, 1, 30s));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return capture.seen == 1; }, 30s));
    EXPECT_EQ(capture.job, nullptr);
    EXPECT_FALSE(capture.progress_callback);
    EXPECT_FALSE(capture.finished_callback);
    EXPECT_EQ(capture.name, "Named");
}

// A job holds the logger's block slot and waits for the pool's lock; the
// pool, holding its lock, logs. Neither may wait for the other.
TEST(KvThreadPoolLogSlot, PoolDoesNotWaitForTheSlotUnderItsLock)
{
    KvThreadPoolTestEnvironment env;
    KvGate holding;
    KvGate may_release;
    std::thread holder([&] {
        KvLogger::beginMultipleLogs();
        holding.open();
        may_release.waitOpen(60s);
        KvLogger::endMultipleLogs();
    });
    ASSERT_TRUE(holding.waitOpen(30s));

    // Under the pool lock: adding a job, reading the status, logging.
    KvGate done;
    std::thread caller([&] {
        env.pool().launchJob("Blocked", [] {}, KvJobGroupId::MasterThumbnailGeneration, {});
        env.pool().logStatus();
        done.open();
    });
    const bool finished = done.waitOpen(30s);
    may_release.open();
    holder.join();
    caller.join();
    EXPECT_TRUE(finished) << "the pool waited for the block slot under its lock";
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::MasterThumbnailGeneration, 1, 30s));
}
} // namespace
