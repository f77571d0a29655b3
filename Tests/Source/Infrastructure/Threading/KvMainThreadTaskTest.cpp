/*
 * Checks how a function is handed to the message thread: run inline when the caller is already
 * there, queued when it comes from a worker or is forced to be asynchronous, and waited for when
 * blocking. The test bodies are themselves on the message thread, so work posted to the real loop
 * runs while they pump it. A fake loop replaces the registered one where work must be refused,
 * left undelivered or cut off by a quit. The returned bool tells whether the task was carried
 * through or accepted, not whether the function succeeded: one that throws for a blocked worker
 * still gives true.
 */
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using KV::Threading::KvMainThreadTask;
using KV::Threading::MainThreadTaskFlags;

struct KvMainThreadTaskTest : ::testing::Test
{
    KV::Test::KvMessagingTestEnvironment messaging;

    // Runs the call on a worker while the message loop is pumped here.
    template <class F>
    auto onWorker(F call)
    {
        // The async policy guarantees a second thread. A deferred call would run inside get, on
        // the message thread, and take the inline path instead.
        auto future = std::async(std::launch::async, std::move(call));
        // The zero wait merely looks at the future, so the loop keeps turning and can serve the
        // worker's blocking call.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return future.wait_for(0ms) == std::future_status::ready; }, 10s));
        return future.get();
    }
};

TEST_F(KvMainThreadTaskTest, BlockingCallOnTheMessageThreadRunsInline)
{
    bool ran = false;
    EXPECT_TRUE(KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_THROW(KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [] { throw std::runtime_error("inline"); }),
                 std::runtime_error);
    // The empty function is called on the spot, so its std::bad_function_call reaches the caller:
    // a non-blocking call runs inline here as well.
    EXPECT_THROW(KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, {}), std::bad_function_call);
}

TEST_F(KvMainThreadTaskTest, NonBlockingCallFromAWorkerRunsLaterOnTheMessageThread)
{
    KV::Test::KvErrorMessagesRecorder errors;
    std::atomic<bool> on_message_thread{false};
    std::atomic<bool> returned_before_run{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        EXPECT_TRUE(KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [&] {
            on_message_thread = juce::MessageManager::existsAndIsCurrentThread();
            ran = true;
            throw std::runtime_error("posted");
        }));
        // The loop is not pumped until after the join, so a true value here would mean the
        // function had run on the worker.
        returned_before_run = !ran.load();
    });
    // Joining before pumping works because the call does not wait; a blocking call would leave
    // both threads waiting for each other.
    worker.join();
    EXPECT_TRUE(returned_before_run.load());
    // The flag is set before the throw and the error is reported after it, so both conditions have
    // to be awaited.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return ran.load() && errors.reportedErrors() == 1; }, 30s));
    EXPECT_TRUE(on_message_thread.load());
}

TEST_F(KvMainThreadTaskTest, BlockingCallFromAWorkerReturnsAfterTheFunctionRanEvenWhenItThrew)
{
    for (const bool throws : {false, true})
    {
        std::atomic<bool> ran{false};
        const bool result = onWorker([&] {
            const bool accepted = KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [&] {
                ran = true;
                if (throws)
                    throw std::runtime_error("blocking");
            });
            // Evaluated on the worker straight after the call returns. A check made later on the
            // test thread could not show that the call had waited.
            return accepted && ran.load();
        });
        EXPECT_TRUE(result) << throws;
    }
    // An empty function is reported on the message thread; the caller is released.
    EXPECT_TRUE(onWorker([] { return KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, {}); }));
}

TEST_F(KvMainThreadTaskTest, ForceAsyncOnTheMessageThreadRunsAfterTheCurrentMessage)
{
    std::atomic<bool> ran{false};
    KvMainThreadTask::TaskData task([&] { ran = true; });
    EXPECT_TRUE(KvMainThreadTask::call(task, KV_SOURCE_LOCATION, MainThreadTaskFlags::ForceAsync));
    // Nothing has pumped the loop since the call, so the function would have run by now only if it
    // had been called inline.
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return ran.load(); }, 30s));
}

TEST_F(KvMainThreadTaskTest, BlockingAndNonBlockingTogetherIsReportedAndWaits)
{
    KV::Test::KvFailedCheckRecorder checks;
    std::atomic<bool> ran{false};
    bool waited = false;
    {
        const KV::Test::KvExpectedFailedChecks expected("NonBlocking | MainThreadTaskFlags::Blocking");
        waited = onWorker([&] {
            KvMainThreadTask::TaskData task([&] {
                // Gives a caller that does not wait the time to return first: it would read ran as
                // false within these 20 ms and the test would fail on waited.
                std::this_thread::sleep_for(20ms);
                ran = true;
            });
            KvMainThreadTask::call(task, KV_SOURCE_LOCATION,
                                   MainThreadTaskFlags::Blocking | MainThreadTaskFlags::NonBlocking);
            return ran.load();
        });
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(checks.count("NonBlocking | MainThreadTaskFlags::Blocking"), 1);
}

// Stands in for a message loop that refuses work or never delivers it.
class KvFakeMessageLoop : public KvMessageHandlerInterfaceBase
{
public:
    // Takes ownership and drops it on return, so the message is released without being delivered.
    void postMessage(juce::Message* message) override { juce::Message::Ptr owned(message); }
    bool isQuitMessagePosted() override { return quit.load(); }
    bool isMessageThread() override { return juce::MessageManager::existsAndIsCurrentThread(); }
    bool callOnMessageThread(std::function<void()> function) override
    {
        // False means refused and nothing is kept. True means merely queued: the fake never runs
        // the function, so a test has to take it out and call it.
        if (!accept.load())
            return false;
        std::lock_guard lock(mutex);
        queued.push_back(std::move(function));
        return true;
    }

    std::atomic<bool> accept{true};
    std::atomic<bool> quit{false};
    // Guards queued, which workers fill and the test empties; the two switches are atomic because
    // the test flips them while a worker may be asking.
    std::mutex mutex;
    std::vector<std::function<void()>> queued;
};

// Puts the fake in place of the registered message-loop connection.
struct KvFakeMessageLoopScope
{
    KvFakeMessageLoopScope()
    {
        // The order matters: the original pointer is fetched while it is still registered, and its
        // entry is removed before the fake takes the place.
        original = InterfaceManager().getInterface<KvMessageHandlerInterfaceBase>();
        InterfaceManager().removeInterface<KvMessageHandlerInterfaceBase>();
        InterfaceManager().setInterface<KvMessageHandlerInterfaceBase>(&fake);
    }
    ~KvFakeMessageLoopScope()
    {
        // The destructor body runs before the members go, so the registry stops pointing at the
        // fake while it still exists. The fixture's messaging environment, destroyed later, finds
        // its own connection back in place.
        InterfaceManager().removeInterface<KvMessageHandlerInterfaceBase>();
        InterfaceManager().setInterface<KvMessageHandlerInterfaceBase>(original);
    }
    KvMessageHandlerInterfaceBase* original = nullptr;
    KvFakeMessageLoop fake;
};

TEST_F(KvMainThreadTaskTest, LoopThatRefusesWorkDropsTheTaskAndReportsIt)
{
    KV::Test::KvFailedCheckRecorder checks;
    KvFakeMessageLoopScope loop;
    loop.fake.accept = false;
    std::atomic<bool> ran{false};

    {
        const KV::Test::KvExpectedFailedChecks expected("message_loop_running");
        // Started without pumping, unlike onWorker: a refused blocking call has to return by
        // itself, with false.
        auto result = std::async(std::launch::async, [&] {
            return KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [&] { ran = true; });
        });
        ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
        EXPECT_FALSE(result.get());
    }
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(checks.count("message_loop_running"), 1);

    // On the message thread itself the function still runs inline.
    EXPECT_TRUE(KvMainThreadTask::callNonBlocking(KV_SOURCE_LOCATION, [&] { ran = true; }));
    EXPECT_TRUE(ran.load());
}

TEST_F(KvMainThreadTaskTest, BlockingCallerIsReleasedWhenTheLoopQuitsBeforeRunningTheTask)
{
    KvFakeMessageLoopScope loop;
    std::atomic<bool> ran{false};
    auto result = std::async(std::launch::async, [&] {
        return KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [&] { ran = true; });
    });
    // Still waiting after 150 ms shows that the caller really blocks while the task sits in the
    // queue and quit is false.
    EXPECT_EQ(result.wait_for(150ms), std::future_status::timeout);
    // The fake sends no signal for this change, so the waiting caller has to find out by asking
    // isQuitMessagePosted.
    loop.fake.quit = true;
    ASSERT_EQ(result.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(result.get());

    // Should the loop still deliver it, the dropped task does nothing.
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard lock(loop.fake.mutex);
        // Moved out under the lock and called after it is released.
        queued.swap(loop.fake.queued);
    }
    ASSERT_EQ(queued.size(), 1u);
    // The blocking caller has already returned, so the queued wrapper must notice that its task
    // was dropped before it touches the function.
    queued.front()();
    EXPECT_FALSE(ran.load());
}

// A pool being taken down asks its running jobs to end and waits for them. A
// job waiting for the message thread, which here is the one taking the pool
// down, gives up instead of holding the pool until it kills the thread.
TEST_F(KvMainThreadTaskTest, AJobAskedToEndStopsWaitingForTheMessageThread)
{
    KvFakeMessageLoopScope loop; // never delivers
    std::atomic<bool> ran{false};
    // Stays -1 until the call returns, so the 0 expected at the end tells a call that gave up from
    // a job that never got there.
    std::atomic<int> result{-1};
    juce::ThreadPool pool(1);
    std::atomic<bool> waiting{false};
    pool.addJob(
        [&] {
            waiting = true;
            result = KvMainThreadTask::callBlocking(KV_SOURCE_LOCATION, [&] { ran = true; }) ? 1 : 0;
        });
    // Makes sure the job has started. One still in the queue would simply be removed, leaving
    // result at -1 and testing nothing of the wait.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return waiting.load(); }, 30s));
    // Ends within the pool's own wait, long before any time-out of the task.
    EXPECT_TRUE(pool.removeAllJobs(true, 30000));
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(ran.load());
}
} // namespace
