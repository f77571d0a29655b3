/*
 * Takes a small service thread through start, stop, failure and destruction, and checks what its
 * base class does at each point. The behaviour given at construction decides how the thread
 * function leaves: on a wake flag, by an exception, at once with the log slot taken, or with slow
 * thread-local cleanup still to run. The tests tell two moments apart: hasThreadFinished can be
 * true while the thread is still ending, whereas stopThreadAndWait returns after the end. A fake
 * synchronizer records the entity reported at the finish, except in the last test, which has none.
 */
#include "Support/KvLogSlotProbe.h"
#include "Infrastructure/Threading/KvApplicationThread.h"
#include "Logging/KvLog.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"
#include "Threading/ThreadName.h"
#include "Utilities/FinalAction.h"

#include <gtest/gtest.h>

#include "Support/KvTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using Entity = KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit;


// A service thread whose loop blocks on its own condition variable, woken by
// its requestStop override.
class KvBlockingTestThread : public KV::Threading::KvApplicationThread
{
public:
    // Loop is the one behaviour that needs a stop request to end; the others leave by themselves,
    // so a test can wait for hasThreadFinished without asking.
    enum class Behaviour
    {
        Loop,
        Throw,
        HoldLogSlot,
        SlowExit
    };

    explicit KvBlockingTestThread(Behaviour behaviour = Behaviour::Loop) : m_behaviour(behaviour) {}
    // The wait has to happen in this class: once the base destructor runs, the mutex, condition
    // and name used by the loop are gone and requestStop no longer reaches the override. After an
    // explicit stop in a test, this is a second call.
    ~KvBlockingTestThread() override { stopThreadAndWait(); }

    void requestStop() override
    {
        KvApplicationThread::requestStop();
        {
            // Setting the flag under the mutex closes the gap between the loop's check of m_wake
            // and its going to sleep; a notification falling into that gap would be lost and the
            // thread would sleep on.
            std::lock_guard lock(m_mutex);
            m_wake = true;
        }
        m_condition.notify_one();
    }

    void threadFunction() override
    {
        // Read on the running thread, before the behaviours branch. The string has no lock, so
        // osName is meant for use after stopThreadAndWait has returned.
        m_os_name = Orlisk::Lib::Threading::getThreadName();
        if (m_behaviour == Behaviour::Throw)
            throw std::runtime_error("thread function failed");
        if (m_behaviour == Behaviour::HoldLogSlot)
        {
            // No closing call follows, so the thread function returns with the slot still taken.
            KvLogger::beginMultipleLogs();
            return;
        }
        if (m_behaviour == Behaviour::SlowExit)
        {
            // A thread-local object whose end takes a while: it runs after
            // the thread function has returned, as the thread ends.
            struct SlowEnd
            {
                // Points into the KvBlockingTestThread, which therefore has to outlive the
                // thread's cleanup and not just its function.
                std::atomic<bool>* ended;
                ~SlowEnd()
                {
                    std::this_thread::sleep_for(300ms);
                    *ended = true;
                }
            };
            // Built when the running thread reaches this line, so threads with another behaviour
            // have no such object and threadEnded stays false for them.
            thread_local SlowEnd slow_end{&m_thread_ended};
            (void)slow_end;
            return;
        }
        std::unique_lock lock(m_mutex);
        // A stop that came before this point has already set m_wake, and the wait then returns
        // without sleeping. Nothing sets the flag back to false, so it also covers spurious
        // wake-ups.
        m_condition.wait(lock, [this] { return m_wake; });
    }

    Entity getEntityId() const override { return Entity::Watchdog; }
    const char* getThreadName() const override { return "KvTestServiceThread"; }

    std::string osName() const { return m_os_name; }
    bool threadEnded() const { return m_thread_ended.load(); }

private:
    Behaviour m_behaviour;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_wake = false;
    std::string m_os_name;
    std::atomic<bool> m_thread_ended{false};
};

// Threads are locals of the test bodies, so they are stopped by their destructors while messaging
// and synchronizer still exist.
struct KvApplicationThreadTest : ::testing::Test
{
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Test::KvFakeShutdownSynchronizerRegistration synchronizer;
};

TEST_F(KvApplicationThreadTest, StartedThreadStopsOnRequestAndReportsItsEnd)
{
    KvBlockingTestThread thread;
    thread.startThread();
    EXPECT_EQ(thread.m_name, "KvTestServiceThread");
    thread.stopThreadAndWait();
    EXPECT_TRUE(thread.hasThreadFinished());
    EXPECT_TRUE(thread.isStopRequested());
    EXPECT_TRUE(synchronizer.get().hasReported(Entity::Watchdog));
    EXPECT_EQ(thread.osName(), "KvTestServiceThread");
}

// Nothing of the thread runs once the wait for it has returned: its owner
// may be destroyed, and a thread still ending as the process exits broke the
// leak checker's scan of the threads.
TEST_F(KvApplicationThreadTest, TheWaitReturnsOnlyOnceTheThreadHasEnded)
{
    KvBlockingTestThread thread(KvBlockingTestThread::Behaviour::SlowExit);
    thread.startThread();
    // The cleanup may still be in its 300 ms sleep when this turns true. A stopThreadAndWait that
    // trusted the finished state alone would return early, and threadEnded would still be false.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return thread.hasThreadFinished(); }));
    thread.stopThreadAndWait();
    EXPECT_TRUE(thread.threadEnded());
}

// The wait for a thread's end is woken by the end itself: with an hour
// between its own checks it still returns as soon as the thread has left
// (it polled, and every stop of a service thread took up to a step more).
TEST_F(KvApplicationThreadTest, TheThreadsEndWakesTheWaitForIt)
{
    // The step is a static setting shared by the threads of this class, so the final action puts
    // 50 ms back even when an assertion leaves the test early.
    KV::Threading::KvApplicationThread::setFinishWaitStep(std::chrono::hours(1));
    const auto restore = Orlisk::Lib::Util::finally(
        [] { KV::Threading::KvApplicationThread::setFinishWaitStep(std::chrono::milliseconds(50)); });
    // First the wait begins while the loop is still blocked and its own stop request ends it; then
    // it begins after the thread function has already left, where the wake-up may be long past.
    for (const bool stop_first : {true, false})
    {
        SCOPED_TRACE(stop_first ? "stopped while running" : "stopped after it ended");
        auto thread = std::make_shared<KvBlockingTestThread>(stop_first ? KvBlockingTestThread::Behaviour::Loop
                                                                         : KvBlockingTestThread::Behaviour::HoldLogSlot);
        thread->startThread();
        if (!stop_first)
        {
            ASSERT_TRUE(KV::Test::waitUntil([&] { return thread->hasThreadFinished(); }));
        }
        // The waiter shares ownership of both the promise and the thread object, so neither
        // depends on this iteration's locals.
        auto done = std::make_shared<std::promise<void>>();
        auto stopped = done->get_future();
        std::thread waiter([thread, done] {
            thread->stopThreadAndWait();
            done->set_value();
        });
        // Has to come before the join, which would block for as long as the waiter does. With a
        // step of an hour, a missed wake-up shows as this 30 s limit running out.
        KV::Test::exitUnless(stopped.wait_for(30s) == std::future_status::ready, "The wait for a thread's end");
        waiter.join();
        EXPECT_TRUE(thread->hasThreadFinished());
    }
}

TEST_F(KvApplicationThreadTest, ThrowingThreadFunctionStillFinishesAndReports)
{
    KV::Test::KvErrorMessagesRecorder errors;
    KvBlockingTestThread thread(KvBlockingTestThread::Behaviour::Throw);
    thread.startThread();
    ASSERT_TRUE(KV::Test::waitUntil([&] { return thread.hasThreadFinished(); }));
    EXPECT_TRUE(synchronizer.get().hasReported(Entity::Watchdog));
    thread.stopThreadAndWait();
    // The error is delivered through the message loop, so the test thread has to pump it; the
    // service thread has been waited for by then.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return errors.reportedErrors() == 1; }, 30s));
}

TEST_F(KvApplicationThreadTest, StopRightAfterStartWaitsForTheThread)
{
    // Whether the stop overtakes the new thread depends on timing, hence the repeats. If it does,
    // m_wake is already true when the loop gets to its wait.
    for (int i = 0; i < 20; ++i)
    {
        auto thread = std::make_unique<KvBlockingTestThread>();
        thread->startThread();
        thread->stopThreadAndWait();
        EXPECT_TRUE(thread->hasThreadFinished());
    }
}

TEST_F(KvApplicationThreadTest, NeverStartedThreadIsNeitherStoppedNorWaitedFor)
{
    KvBlockingTestThread thread;
    // The override would set the stop flag, so the flag staying false shows that requestStop was
    // not called for a thread without a start. The destructor takes the same path again.
    thread.stopThreadAndWait();
    EXPECT_FALSE(thread.isStopRequested());
    EXPECT_FALSE(thread.hasThreadFinished());
}

TEST_F(KvApplicationThreadTest, ShutdownMessageWakesTheBlockedLoop)
{
    KvBlockingTestThread first;
    KvBlockingTestThread second;
    first.startThread();
    second.startThread();
    KV::Threading::KvMessageApplicationIsShuttingDown message;
    // Neither thread is stopped directly. Their loops leave on m_wake, which is set in requestStop
    // alone, so the message has to reach that override in both.
    KV::Messaging::KvMessageHandler::postMessageSync(&message);
    EXPECT_TRUE(KV::Test::waitUntil([&] { return first.hasThreadFinished() && second.hasThreadFinished(); }));
}

TEST_F(KvApplicationThreadTest, ThreadEndingWithTheLogSlotGivesItBack)
{
    KvBlockingTestThread thread(KvBlockingTestThread::Behaviour::HoldLogSlot);
    thread.startThread();
    // The thread object is still alive at the check below, so the slot must have been given back
    // by the thread's end and not by the destructor.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return thread.hasThreadFinished(); }));
    // The slot is free: another thread takes it at the first try.
    EXPECT_TRUE(KV::Test::isLogSlotFree());
}

TEST(KvApplicationThreadNoSynchronizer, ThreadFinishesWithoutASynchronizer)
{
    // Built by hand because the fixture would also register the fake synchronizer.
    KV::Test::KvMessagingTestEnvironment messaging;
    KvBlockingTestThread thread;
    thread.startThread();
    thread.stopThreadAndWait();
    EXPECT_TRUE(thread.hasThreadFinished());
}
} // namespace
