/*
 * Holds groups of a real pool with KvThreadPoolJobLock and checks what becomes of jobs launched
 * meanwhile. Each test builds its environment first and puts the lock in an inner scope, so the
 * end of that scope lifts the hold while the pool still exists. A job launched under the lock
 * either gets an id and waits, or is refused with a null id, depending on the mode; launch()
 * returns the id with flags that tell which happened. Holds add up when locks on the same group
 * are nested.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"
#include "Support/KvFailedChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace
{
using namespace KV::ThreadPool;
using namespace std::chrono_literals;
using KV::Test::KvGate;
using KV::Test::KvThreadPoolTestEnvironment;

const JobGroupIdVector thumbnails{KvJobGroupId::MasterThumbnailGeneration, KvJobGroupId::PreviewThumbnailGeneration};

struct Launch
{
    KvJobId id;
    // Shared with the job's functor, so the flag stays valid when the Launch is copied or gone
    // before the job runs.
    std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> refused = std::make_shared<std::atomic<bool>>(false);
};

Launch launch(KvThreadPool& pool, KvJobGroupId group)
{
    Launch result;
    // The finished callback also comes for a job that ran, and then stores false; only a cancelled
    // job sets refused.
    result.id = pool.launchJob(
        "Job", [ran = result.ran] { *ran = true; }, group,
        [refused = result.refused](KvJobControlObject& control) { *refused = control.m_cancelled.load(); });
    return result;
}

TEST(KvThreadPoolJobLock, CancelModeWaitsForRunningJobsAndDefersNewOnes)
{
    KvThreadPoolTestEnvironment env;
    KvGate running;
    std::atomic<bool> stopped{false};
    env.pool().launchJob(
        "Thumbnail",
        [&] {
            running.open();
            auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
            while (!job->shouldExit())
                std::this_thread::sleep_for(1ms);
            stopped = true;
        },
        KvJobGroupId::MasterThumbnailGeneration, {});
    ASSERT_TRUE(running.waitOpen());

    Launch later;
    {
        KvThreadPoolJobLock lock(JobLockMode::CancelAndWaitForFinishedJobs, thumbnails, KV_SOURCE_LOCATION);
        // No polling here: in this mode the constructor returns only after the running job has
        // left its loop.
        EXPECT_TRUE(stopped.load());
        EXPECT_FALSE(env.pool().hasJobGroup(KvJobGroupId::MasterThumbnailGeneration));

        // This group had no job when the lock was taken, yet its launch is held back: the lock
        // covers the whole list, not just the groups it found.
        later = launch(env.pool(), KvJobGroupId::PreviewThumbnailGeneration);
        EXPECT_FALSE(later.id == KvJobId::null());
        EXPECT_TRUE(env.pool().hasDeferredJobs());
        KV::Test::pumpMessageLoopFor(50ms);
        EXPECT_FALSE(later.ran->load());
    }
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::PreviewThumbnailGeneration));
    EXPECT_TRUE(later.ran->load());
}

TEST(KvThreadPoolJobLock, DeleteModeRefusesJobsOfTheLockedGroupsOnly)
{
    KvThreadPoolTestEnvironment env;
    Launch refused;
    Launch other;
    {
        KvThreadPoolJobLock lock(static_cast<JobLockMode>(DeleteAddedJobsWhileLocked | CancelAndWaitForFinishedJobs),
                                 ProjectDataJobGroups, KV_SOURCE_LOCATION);
        refused = launch(env.pool(), KvJobGroupId::LoadProject);
        other = launch(env.pool(), KvJobGroupId::StandAlone);
        EXPECT_TRUE(refused.id == KvJobId::null());
        EXPECT_TRUE(refused.refused->load());
        EXPECT_FALSE(env.pool().hasJobGroup(KvJobGroupId::LoadProject));
        // Waiting inside the lock's scope shows that StandAlone runs during the hold, not after
        // it.
        ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::StandAlone));
        EXPECT_TRUE(other.ran->load());
    }
    EXPECT_FALSE(refused.ran->load());

    const auto accepted = launch(env.pool(), KvJobGroupId::LoadProject);
    EXPECT_FALSE(accepted.id == KvJobId::null());
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::LoadProject));
    EXPECT_TRUE(accepted.ran->load());
}

TEST(KvThreadPoolJobLock, NestedLocksKeepTheOuterHold)
{
    KvThreadPoolTestEnvironment env;
    const JobGroupIdVector groups{KvJobGroupId::MasterThumbnailGeneration};
    Launch deferred;
    {
        KvThreadPoolJobLock outer(static_cast<JobLockMode>(DeleteAddedJobsWhileLocked), groups, KV_SOURCE_LOCATION);
        {
            KvThreadPoolJobLock inner(CancelAndWaitForFinishedJobs, groups, KV_SOURCE_LOCATION);
        }
        // The inner lock's end lifts neither the outer hold nor its deletion.
        const auto refused = launch(env.pool(), KvJobGroupId::MasterThumbnailGeneration);
        EXPECT_TRUE(refused.id == KvJobId::null());
    }
    {
        // Mode 0 neither cancels nor deletes, so the job below is kept: two holds at its launch,
        // one after the inner scope, none after the outer.
        KvThreadPoolJobLock outer(static_cast<JobLockMode>(0), groups, KV_SOURCE_LOCATION);
        {
            KvThreadPoolJobLock inner(static_cast<JobLockMode>(0), groups, KV_SOURCE_LOCATION);
            deferred = launch(env.pool(), KvJobGroupId::MasterThumbnailGeneration);
        }
        KV::Test::pumpMessageLoopFor(50ms);
        EXPECT_FALSE(deferred.ran->load());
        EXPECT_TRUE(env.pool().hasDeferredJobs());
    }
    ASSERT_TRUE(env.waitForGroupEnd(KvJobGroupId::MasterThumbnailGeneration));
    EXPECT_TRUE(deferred.ran->load());
}

TEST(KvThreadPoolJobLock, ThirdLiveLockFailsTheCheck)
{
    KvThreadPoolTestEnvironment env;
    KV::Test::KvFailedCheckRecorder checks;
    {
        KvThreadPoolJobLock first(static_cast<JobLockMode>(0));
        KvThreadPoolJobLock second(static_cast<JobLockMode>(0));
        EXPECT_EQ(checks.count("m_ref_counter <= 1"), 0);
        // The optional lets the third lock be made inside the scope that expects the failure and
        // live on beyond it.
        std::optional<KvThreadPoolJobLock> third;
        {
            const KV::Test::KvExpectedFailedChecks expected("m_ref_counter <= 1");
            third.emplace(static_cast<JobLockMode>(0));
        }
        // The check sees the count before the new lock is added: 0, 1, then 2, which fails. The
        // third lock is counted all the same, giving 3.
        EXPECT_EQ(checks.count("m_ref_counter <= 1"), 1);
        EXPECT_EQ(KvThreadPoolJobLock::getRefCounter(), 3);
    }
    EXPECT_EQ(KvThreadPoolJobLock::getRefCounter(), 0);
}
} // namespace
