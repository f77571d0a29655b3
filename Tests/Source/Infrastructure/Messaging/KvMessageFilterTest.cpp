/*
 * Checks how messages are held back and let go again. KvMessageFilterManager asks the filter item
 * of a message's id whether to take it, the item's take action can put it into the shared
 * KvMessageCache, and processCache() passes it to the release action once the condition no longer
 * holds. The cache deals in plain pointers, so each cached message must outlive its stay there.
 * Removing and iterating need the cache's lock, while add() is called without it. One test runs
 * the service thread that does such passes when woken.
 */
#include "Infrastructure/Messaging/KvFilterItem.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageCache.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageFilterManager.h"
#include "Infrastructure/Messaging/KvMessageFilterThread.h"
#include "Infrastructure/Messaging/KvMessaging.h"
#include "Infrastructure/Shutdown/KvShutdownSynchronizer.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

#include <gtest/gtest.h>

#include "Support/KvBoundedThread.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace KV::Messaging;

namespace
{
using TestMessage = KvMessage<KvMessageId::UnitTestId1, KvMessageEmptyPayload>;
using OtherMessage = KvMessage<KvMessageId::UnitTestId2, KvMessageEmptyPayload>;

} // namespace

TEST(KvMessageFilter, WithoutItemsNothingIsTaken)
{
    auto cache = std::make_shared<KvMessageCache>();
    KvMessageFilterManager manager(cache);
    KV::Test::KvLogCapture log;
    EXPECT_FALSE(manager.filter(TestMessage()));
    manager.processCache();
    EXPECT_FALSE(log.contains("cached message"));
    // processCache() must give the lock back even when there is nothing to do.
    EXPECT_FALSE(cache->isLockedByCaller());
}

TEST(KvMessageFilter, ItemsTakeReleaseAndKeepMessages)
{
    auto cache = std::make_shared<KvMessageCache>();
    KvMessageFilterManager manager(cache);
    // Read by the item's condition each time it is evaluated, so changing it later alters the
    // outcome for messages that are already cached.
    std::atomic<bool> hold{true};
    int taken = 0;
    std::vector<KvMessageBase*> released;

    // Holds messages of its id while `hold` is true.
    manager.addFilterItem(KvMessageId::UnitTestId1,
                          std::make_shared<KvFilterItem>(
                              KvIFilterItem::Conditions{[&] { return hold.load(); }},
                              [&](const KvMessageBase& m) {
                                  ++taken;
                                  cache->add(const_cast<KvMessageBase*>(&m));
                              },
                              7, [&](KvMessageBase* m) { released.push_back(m); }));
    // Takes every message of its id and never lets one go.
    int unconditional = 0;
    manager.addFilterItem(KvMessageId::UnitTestId2,
                          std::make_shared<KvFilterItem>(KvIFilterItem::Conditions{},
                                                         [&](const KvMessageBase&) { ++unconditional; }, 0,
                                                         [&](KvMessageBase* m) { released.push_back(m); }));

    TestMessage held;
    OtherMessage kept;
    EXPECT_TRUE(manager.filter(held));
    EXPECT_TRUE(manager.filter(kept));
    // The take action of this item only counts, so the test has to put the message into the cache
    // itself.
    cache->add(&kept);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(unconditional, 1);

    manager.processCache();
    // Both conditions still hold at this point, so a pass over the cache must release nothing.
    EXPECT_TRUE(released.empty());

    hold = false;
    // The temporary message is gone after this line, which is fine only because it is not taken
    // and so never reaches the cache.
    EXPECT_FALSE(manager.filter(TestMessage())); // the condition no longer holds
    // Started after the first pass, so the lines checked below come from the pass that releases
    // the message.
    KV::Test::KvLogCapture log;
    manager.processCache();
    ASSERT_EQ(released.size(), 1u);
    // The same object comes back, not a copy.
    EXPECT_EQ(released.front(), &held);
    EXPECT_TRUE(log.contains("Sending cached message: "));
    EXPECT_TRUE(log.contains("Removing message from cache."));

    // Only the unconditionally held message is left.
    cache->lock();
    // The pointers are copied while the lock is held, so the comparison can be made after it has
    // been released.
    std::vector<KvMessageBase*> left(cache->begin(), cache->end());
    cache->unlock();
    EXPECT_EQ(left, std::vector<KvMessageBase*>{&kept});
}

TEST(KvMessageFilter, CacheUseWithoutTheLockIsReported)
{
    KvMessageCache cache;
    TestMessage message;
    KV::Test::KvLogCapture log;
    // Adding needs no lock from the caller, unlike the removal below, which checks for it.
    cache.add(&message);
    EXPECT_TRUE(log.contains("Adding message to cache : "));
    {
        // The inner block limits the expectation to the one call that is meant to fail its check.
        const KV::Test::KvExpectedFailedChecks expected("m_mutex_locked");
        cache.remove(&message);
    }
    EXPECT_TRUE(log.contains("m_mutex_locked"));
}

TEST(KvMessageFilter, ServiceThreadWakesStopsAndReports)
{
    // The message that wakes it has no receiver.
    KV::Test::KvMessagingTestEnvironment environment(KV::Test::KvMessagingTestEnvironment::Receivers::Optional);
    KV::Lifecycle::KvShutdownSynchronizer synchronizer;
    // Registered before the messaging service is created and removed after it is gone, so the
    // filter thread can report its end at any time in between.
    InterfaceManager().setInterface<KV::Lifecycle::KvIShutdownSynchronizer>(&synchronizer);
    {
        auto messaging = std::make_unique<KvMessaging>();
        InterfaceManager().setInterface<KvIMessaging>(messaging.get());
        // The handler looks the service up when the components are being created.
        KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Initializing);
        auto thread = messaging->getMessageFilterThread();
        // The thread has to be running before it is woken, so that the pass count can be tied to
        // the trigger that follows.
        ASSERT_TRUE(KV::Test::waitUntil([&] { return thread->hasThreadStarted(); }));

        triggerMessageFilter(16);
        // Waits for a completed pass before the reason is read, because the thread sets it on its
        // own time. The reason must be the 16 given to the trigger.
        ASSERT_TRUE(KV::Test::waitUntil([&] { return thread->getPassCount() >= 1; }));
        EXPECT_EQ(thread->getWakeReason(), 16);

        // Every delivered message wakes it too.
        TestMessage message;
        KvMessageHandler::postMessageSync(&message);
        ASSERT_TRUE(KV::Test::waitUntil([&] { return thread->getPassCount() >= 2; }));
        // A delivered message wakes the thread with reason 8, which replaces the 16 of the first
        // pass.
        EXPECT_EQ(thread->getWakeReason(), 8);

        // Stops promptly however often it is woken meanwhile.
        std::atomic<bool> stop_triggers{false};
        // Keeps waking the thread without a pause while it is asked to stop, so a wake-up that hid
        // the stop request would show as a stop that takes too long.
        std::thread triggers([&] {
            while (!stop_triggers)
                thread->trigger(8);
        });
        const auto start = std::chrono::steady_clock::now();
        thread->stopThreadAndWait();
        // Set only after the thread has ended, so the wake-ups compete with the stop all the way
        // through.
        stop_triggers = true;
        triggers.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_TRUE(thread->hasThreadFinished());
        KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Shutdown);
        // Done before the end of the block destroys the service, so the interface manager is never
        // left with a pointer to a deleted object.
        InterfaceManager().removeInterface<KvIMessaging>();
    }
    // Compared for equality, so bit 3, the value 8, must be the only one reported.
    EXPECT_EQ(synchronizer.getFinishedEntities(), 1u << 3);
    InterfaceManager().removeInterface<KV::Lifecycle::KvIShutdownSynchronizer>();
}

// A release action runs after the cache's lock is released: it may put its
// message straight back into the cache (filtered again on its way).
TEST(KvMessageFilter, ReleaseActionMayCacheItsMessageAgain)
{
    auto cache = std::make_shared<KvMessageCache>();
    KvMessageFilterManager manager(cache);
    TestMessage message;
    std::atomic<int> released{0};
    std::atomic<bool> hold{true};
    bool returned = false;
    {
        // The pass runs on a thread of its own and is waited for with a limit, so a release action
        // stuck on the cache's lock shows as a false result instead of a test that simply hangs.
        KV::Test::KvBoundedThread pass([&] {
            manager.addFilterItem(KvMessageId::UnitTestId1,
                                  std::make_shared<KvFilterItem>(
                                      KvIFilterItem::Conditions{[&hold] { return hold.load(); }},
                                      [&cache](const KvMessageBase& m) { cache->add(const_cast<KvMessageBase*>(&m)); }, 0,
                                      [&cache, &released](KvMessageBase* m) {
                                          ++released;
                                          // Called from within processCache(), and add() uses the
                                          // cache again, so the pass must have let go of the lock
                                          // by now.
                                          cache->add(m);
                                      }));
            EXPECT_TRUE(manager.filter(message));
            // From here on the condition fails, so the pass below releases the message that was
            // just taken.
            hold = false;
            manager.processCache();
        });
        returned = pass.waitFor(std::chrono::seconds(30));
    }
    EXPECT_TRUE(returned);
    // The message put back during the pass must not be released again in that same pass, which
    // could otherwise go on without end.
    EXPECT_EQ(released.load(), 1);
    // The cache offers lock() and unlock(), so a standard guard can hold it while the entries are
    // counted.
    std::lock_guard lock(*cache);
    EXPECT_EQ(std::distance(cache->begin(), cache->end()), 1);
}
