/*
 * Tests the wait at shutdown that holds until each known entity has reported its end or a time-out
 * expires. A fake pool reports from inside its cancel call, and fake threads run until they are
 * told to stop, so the tests decide who reports and when. The wait itself runs on a helper thread
 * with a limit, while the test thread checks the finished entities, the sleep count and the log.
 * The synchronizer is reached through the interface registry, which fixture and fakes share.
 */
#include "Support/KvBoundedThread.h"
#include "Infrastructure/Shutdown/KvComponent_ShutdownSynchronizer.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "Infrastructure/Threading/KvApplicationThread.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using KV::Lifecycle::KvIShutdownSynchronizer;
using KV::Lifecycle::KvShutdownSynchronizer;
using Entity = KvIShutdownSynchronizer::EntitiesToWaitForQuit;

namespace
{
// A pool whose cancel reports its workers finished, as the real one does.
class FakeThreadPool : public KV::ThreadPool::KvIThreadPool
{
public:
    // With reports set to false the worker threads never count as finished, which is how a test
    // provokes the time-out.
    explicit FakeThreadPool(bool reports) : m_reports(reports) {}

    KV::ThreadPool::KvJobId launchJob(const std::string&, std::function<void()>, KV::ThreadPool::KvJobGroupId,
                                      std::function<void(KV::ThreadPool::KvJobControlObject&)>) override
    {
        // The tests launch no jobs, so a null id is enough.
        return KV::Util::KvUuid::null();
    }
    bool hasJobGroup(KV::ThreadPool::KvJobGroupId) override { return false; }
    bool hasDeferredJobs() override { return false; }
    void setThreadPriority(KV::ThreadPool::JuceThreadPriority) override {}
    // The report is made synchronously, so the worker threads are already counted when this call
    // returns to the waiting code.
    void cancelAllAndWaitForFinishedJobs() override
    {
        ++cancel_calls;
        if (m_reports)
            InterfaceManager().getInterface<KvIShutdownSynchronizer>()->reportAsyncTaskFinished(
                Entity::ThreadPoolWorkerThreads);
    }
    void cancelAndWaitForFinishedJobs(const KV::ThreadPool::JobGroupIdVector&, const KvSourceLocationInfo&) override {}
    void inhibitJobGroupStart(const KV::ThreadPool::JobGroupIdVector&, bool) override {}
    void uninhibitJobGroupStart(const KV::ThreadPool::JobGroupIdVector&, bool) override {}
    void addProgressConsumer(const std::shared_ptr<KV::ThreadPool::KvIProgressConsumer>&,
                             KV::ThreadPool::KvJobGroupId) override
    {
    }
    void removeProgressConsumer(const std::shared_ptr<KV::ThreadPool::KvIProgressConsumer>&,
                                KV::ThreadPool::KvJobGroupId) override
    {
    }
    void setJobProgressValue(const KV::ThreadPool::KvJobId&, double) override {}
    void logStatus() override {}

    // Atomic because the wait calls cancel on the helper thread while the test reads the value on
    // its own.
    std::atomic<int> cancel_calls{0};

private:
    bool m_reports;
};

// An application thread that runs until it is told to stop.
class FakeEntityThread : public KV::Threading::KvApplicationThread
{
public:
    FakeEntityThread(Entity entity, std::chrono::milliseconds delay_after_stop)
        : m_entity(entity), m_delay(delay_after_stop)
    {
    }
    // The thread has to end here, while the object is still whole: threadFunction is virtual and
    // reads m_delay, which is gone once this destructor is done.
    ~FakeEntityThread() override { stopThreadAndWait(); }

    void threadFunction() override
    {
        while (!isStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The delay holds back the end of the thread function and so the report that follows it.
        // The stop flag is polled every 5 ms, so the report comes up to that much later still.
        std::this_thread::sleep_for(m_delay);
    }
    Entity getEntityId() const override { return m_entity; }
    const char* getThreadName() const override { return "FakeEntityThread"; }

private:
    Entity m_entity;
    std::chrono::milliseconds m_delay;
};

class KvShutdownSynchronizerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_component.create(); }
    // The threads go first, because they report their end to the synchronizer that the component
    // takes down last. The pool's interface is removed while the pool still exists, so the
    // registry never holds a dangling pointer. Tests that set no pool skip that step.
    void TearDown() override
    {
        m_threads.clear();
        if (m_pool)
            InterfaceManager().removeInterface<KV::ThreadPool::KvIThreadPool>();
        m_component.destroy();
    }

    // The interface is looked up on each call, so a synchronizer that a test puts in place is
    // found as well. The unchecked cast requires the registered object to be a
    // KvShutdownSynchronizer.
    KvShutdownSynchronizer& synchronizer()
    {
        return *static_cast<KvShutdownSynchronizer*>(InterfaceManager().getInterface<KvIShutdownSynchronizer>());
    }

    // The registry gets a raw pointer and m_pool stays the owner, so the interface has to be
    // removed before the pool is destroyed.
    void usePool(bool reports)
    {
        m_pool = std::make_unique<FakeThreadPool>(reports);
        InterfaceManager().setInterface<KV::ThreadPool::KvIThreadPool>(m_pool.get());
    }

    void startThread(Entity entity, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        m_threads.push_back(std::make_unique<FakeEntityThread>(entity, delay));
        m_threads.back()->startThread();
    }

    // Runs the wait on a helper so that a hang fails the test instead of blocking it.
    bool waitReturnsWithin(std::chrono::seconds limit)
    {
        // Returns false if the wait is still running at the limit. That limit is far longer than
        // the delays the tests use, so it is reached only by a real hang.
        KV::Test::KvBoundedThread done([this] { synchronizer().waitForAsyncTasksToExit(); });
        return done.waitFor(limit);
    }

    // The shutdown message reaches only the threads a test starts; the
    // application always has some.
    KV::Test::KvMessagingTestEnvironment m_environment{KV::Test::KvMessagingTestEnvironment::Receivers::Optional};
    // Declared after the environment, so messaging exists before the component and is still there
    // when the members from here on are destroyed.
    KV::Lifecycle::KvComponent_ShutdownSynchronizer m_component;
    std::unique_ptr<FakeThreadPool> m_pool;
    std::vector<std::unique_ptr<FakeEntityThread>> m_threads;
};
} // namespace

TEST_F(KvShutdownSynchronizerTest, PoolMustReportAgainDuringTheWait)
{
    usePool(true);
    // All five entities are marked as finished before the wait, the pool's workers included. Count
    // only marks the end of the list and is left out.
    for (auto entity : KV::Enum::values<Entity>())
        if (entity != Entity::Count)
            synchronizer().reportAsyncTaskFinished(entity);

    KV::Test::KvLogCapture log;
    ASSERT_TRUE(waitReturnsWithin(std::chrono::seconds(30)));
    // The pool is cancelled although its workers had already reported. Its new report comes from
    // within that call, so nothing is outstanding afterwards and the wait never has to sleep.
    EXPECT_EQ(m_pool->cancel_calls, 1);
    EXPECT_EQ(synchronizer().getSleepCount(), 0);
    EXPECT_TRUE(log.contains("Waiting to exit of asychronous tasks ..."));
    EXPECT_TRUE(log.contains("All asychronous tasks finished."));
}

TEST_F(KvShutdownSynchronizerTest, ThreadsStopOnTheShutdownMessageAndReport)
{
    usePool(true);
    // Installed before any thread logs.
    KV::Test::KvLogCapture log;
    // Three threads end at once and the Watchdog thread below ends late; the pool's cancel
    // supplies the fifth report.
    startThread(Entity::StateMachineThread);
    startThread(Entity::ThreadPoolThread);
    startThread(Entity::MessageFilterThread);
    // The last one reports about 120 ms after it was told to stop.
    startThread(Entity::Watchdog, std::chrono::milliseconds(120));

    ASSERT_TRUE(waitReturnsWithin(std::chrono::seconds(30)));
    EXPECT_TRUE(synchronizer().allEntitiesFinished());
    // The late thread forces at least one sleep. The exact number depends on scheduling, so only
    // the lower bound is checked.
    EXPECT_GE(synchronizer().getSleepCount(), 1);
    EXPECT_TRUE(log.contains("Asychronous task reports finished:Watchdog"));
    EXPECT_TRUE(log.contains("All asychronous tasks finished."));
}

TEST_F(KvShutdownSynchronizerTest, EntityThatNeverReportsEndsTheWaitAfterTheTimeOut)
{
    // The component's own synchronizer has to leave first, so that the interface is free for one
    // with a time-out of 300 ms.
    m_component.destroy();
    auto* synchronizer = new KvShutdownSynchronizer(std::chrono::milliseconds(300));
    InterfaceManager().setInterface<KvIShutdownSynchronizer>(synchronizer);
    // This pool stays silent and no Watchdog thread is started. With the three reports below,
    // exactly two of the five entities are missing.
    usePool(false);
    synchronizer->reportAsyncTaskFinished(Entity::StateMachineThread);
    synchronizer->reportAsyncTaskFinished(Entity::ThreadPoolThread);
    synchronizer->reportAsyncTaskFinished(Entity::MessageFilterThread);

    KV::Test::KvLogCapture log;
    KV::Test::KvBoundedThread done([synchronizer] { synchronizer->waitForAsyncTasksToExit(); });
    ASSERT_TRUE(done.waitFor(std::chrono::seconds(30)));
    // The missing names come in the order of the enumeration, separated by a comma and a space.
    EXPECT_EQ(synchronizer->getMissingEntities(), "ThreadPoolWorkerThreads, Watchdog");
    EXPECT_TRUE(log.contains("did not report their end in time: ThreadPoolWorkerThreads, Watchdog"));
    EXPECT_FALSE(log.contains("All asychronous tasks finished."));
}

TEST_F(KvShutdownSynchronizerTest, ReportsAreLoggedAndOnlyKnownEntitiesCount)
{
    KV::Test::KvLogCapture log;
    synchronizer().reportAsyncTaskFinished(Entity::Watchdog);
    synchronizer().reportAsyncTaskFinished(Entity::Watchdog);
    // Both reports are logged, but the second changes no state: the finished entities are a bit
    // mask, and Watchdog with the value 4 sets the bit 1 << 4, which is 16.
    EXPECT_EQ(log.count("Asychronous task reports finished:Watchdog"), 2);
    EXPECT_EQ(synchronizer().getFinishedEntities(), 1u << 4);

    // Count, 7 and -1 are outside the known entities and must leave the mask at 16. Using them as
    // shift widths would set stray bits or, for -1, be undefined. The report for Count is still
    // logged.
    synchronizer().reportAsyncTaskFinished(Entity::Count);
    synchronizer().reportAsyncTaskFinished(static_cast<Entity>(7));
    synchronizer().reportAsyncTaskFinished(static_cast<Entity>(-1));
    EXPECT_EQ(synchronizer().getFinishedEntities(), 1u << 4);
    EXPECT_TRUE(log.contains("Asychronous task reports finished:Count"));
}

TEST_F(KvShutdownSynchronizerTest, ConcurrentReportsAreAllSeen)
{
    std::vector<std::thread> reporters;
    // Five threads report one entity each, 20 times over, so 100 reports compete for the same
    // mask. An update that isn't atomic could overwrite another thread's bit and leave an entity
    // missing.
    for (int value = 0; value < 5; ++value)
        reporters.emplace_back([this, value] {
            for (int repeat = 0; repeat < 20; ++repeat)
                synchronizer().reportAsyncTaskFinished(static_cast<Entity>(value));
        });
    for (auto& t : reporters)
        t.join();
    EXPECT_TRUE(synchronizer().allEntitiesFinished());
}
