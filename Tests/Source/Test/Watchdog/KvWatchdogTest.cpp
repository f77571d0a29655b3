/*
 * Runs KvWatchdog against a message loop that the test thread either pumps or leaves idle.
 * Heartbeats are counted when posted and again when received, so an idle loop makes the two counts
 * drift apart and a pumped one lets them meet. Once the gap reaches the limit, an enabled watchdog
 * sets the static stop flag of KvAutomatedTestHelper. The last test asks the thread to stop and
 * checks how soon it ends and what it reports.
 */
#include "Infrastructure/Shutdown/KvIShutdownSynchronizer.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Watchdog/KvWatchdog.h"

#include <gtest/gtest.h>

#include <thread>

using KV::Test::AutomatedTest::KvAutomatedTestHelper;
using KV::Test::Util::KvWatchdog;
using namespace std::chrono_literals;

namespace
{
// Polls `condition` on the calling thread without running the message loop.
template <class Condition>
bool becomesTrueWithin(std::chrono::milliseconds bound, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        // The condition is tested before the deadline, so one that already holds succeeds whatever
        // the bound is.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Records the entities that report their end.
class RecordingShutdown : public KV::Lifecycle::KvIShutdownSynchronizer
{
public:
    void waitForAsyncTasksToExit() override {}
    void reportAsyncTaskFinished(EntitiesToWaitForQuit entity) override { reported = entity; }
    // Count serves as the value for nothing reported yet, so the final comparison fails if no
    // report arrives.
    std::atomic<EntitiesToWaitForQuit> reported{EntitiesToWaitForQuit::Count};
};

struct KvWatchdogTest : ::testing::Test
{
    // The stop flag is static, so a stall provoked in one test would otherwise still be set in the
    // next.
    ~KvWatchdogTest() override { KvAutomatedTestHelper::setStopTests(false); }
    KV::Test::KvMessagingTestEnvironment messaging;
};
} // namespace

TEST_F(KvWatchdogTest, CountsMeetWhileTheMessageThreadDelivers)
{
    // A limit of 1000 heartbeats at 10 ms each is about ten seconds of stall, far more than normal
    // delivery should build up.
    KvWatchdog watchdog(10ms, 1000);
    watchdog.startThread();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return watchdog.getHeartbeatsReceived() >= 10; }, 30s));
    // Posting goes on during the pumping, so the received count is compared with a fixed snapshot
    // and not with a moving target.
    const auto posted = watchdog.getHeartbeatsPosted();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return watchdog.getHeartbeatsReceived() >= posted; }, 30s));
    EXPECT_GE(watchdog.getHeartbeatsPosted(), watchdog.getHeartbeatsReceived());
    EXPECT_FALSE(KvAutomatedTestHelper::isStopTests());
}

TEST_F(KvWatchdogTest, BlockedMessageThreadShowsTheStallOnlyWhileEnabled)
{
    {
        // Twelve posted heartbeats with none received is well past the limit of 5, so only the
        // disabled state can keep the stop flag clear.
        KvWatchdog watchdog(5ms, 5);
        watchdog.setEnabled(false);
        watchdog.startThread();
        // The test thread is the message thread and does not run the loop now.
        ASSERT_TRUE(becomesTrueWithin(30s, [&] { return watchdog.getHeartbeatsPosted() >= 12; }));
        EXPECT_EQ(watchdog.getHeartbeatsReceived(), 0u);
        EXPECT_FALSE(KvAutomatedTestHelper::isStopTests()) << "disabled: the heartbeats go on, nothing is stopped";
    }
    KvWatchdog watchdog(5ms, 5);
    watchdog.startThread();
    ASSERT_TRUE(becomesTrueWithin(30s, [] { return KvAutomatedTestHelper::isStopTests(); }));
    EXPECT_GE(watchdog.getHeartbeatsPosted() - watchdog.getHeartbeatsReceived(), 5u);
    // Once the loop runs again the queued heartbeats arrive and the counts meet.
    const auto posted = watchdog.getHeartbeatsPosted();
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return watchdog.getHeartbeatsReceived() >= posted; }, 30s));
}

TEST_F(KvWatchdogTest, QuitEndsTheThreadAndReportsItsEnd)
{
    RecordingShutdown shutdown;
    InterfaceManager().setInterface<KV::Lifecycle::KvIShutdownSynchronizer>(&shutdown);
    {
        KvWatchdog watchdog; // the real period of one second
        watchdog.startThread();
        ASSERT_TRUE(becomesTrueWithin(30s, [&] { return watchdog.getHeartbeatsPosted() >= 1; }));
        const auto start = std::chrono::steady_clock::now();
        watchdog.requestStop();
        ASSERT_TRUE(becomesTrueWithin(5s, [&] { return watchdog.hasThreadFinished(); }));
        // The bound allows one full period of 1000 ms and another 100 ms to finish.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1100ms);
    }
    // The watchdog is already destroyed by the inner block, and the interface is withdrawn while
    // the recorder still exists.
    InterfaceManager().removeInterface<KV::Lifecycle::KvIShutdownSynchronizer>();
    EXPECT_EQ(shutdown.reported.load(), KV::Lifecycle::KvIShutdownSynchronizer::EntitiesToWaitForQuit::Watchdog);
}
