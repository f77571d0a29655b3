/*
 * Follows a value change from the assignment through the dispatcher to the registered clients, and
 * checks when it is held back. A change stores the value first, then logs and calls the clients in
 * turn, unless an inhibition is open for the thread or the whole application. What is held back is
 * dropped, not delivered later; a group context replaces it with one group notification at its
 * end. Inhibition counts outlive a single statement, so the tests bring them back to zero. The
 * last tests run dispatch, registration and destruction on several threads at once.
 */
#include "KvProjectDataTestEnvironment.h"
#include "KvRecordingClient.h"

#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

#include "Support/KvTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using namespace KV::Data;
using KV::Test::KvLogCapture;
using KV::Test::KvRecordingClient;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;
using Inhibitor = KvProjectDataChangePropagationInhibitor;

// Upper limit for each wait, so that a thread that hangs shows up as a failed expectation.
constexpr auto time_out = std::chrono::seconds(30);

class KvProjectDataChangeNotificationDispatcherTest : public KV::Test::KvProjectDataTestEnvironment
{
protected:
    KvProjectDataType<int> m_value{ItemId::SampleCount, 0};
    KvProjectDataType<int> m_other{ItemId::StartSample, 0};
};

// std::latch has no wait with a time limit, so try_wait is polled instead.
bool waitForLatch(std::latch& latch)
{
    return KV::Test::waitUntil([&latch] { return latch.try_wait(); }, time_out);
}

// Returns after the function has ended, so the caller sees its effects without further locking.
// get() also passes on an exception the function threw.
template <class F>
auto runOnThread(F function)
{
    auto result = std::async(std::launch::async, std::move(function));
    EXPECT_EQ(result.wait_for(time_out), std::future_status::ready);
    return result.get();
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, NothingIsCalledOrLoggedWithoutClients)
{
    KvLogCapture log;
    m_value = 1;
    EXPECT_EQ(log.count("Project data item changed. "), 0);
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, EachDispatchLogsOnceBeforeTheFirstCalledClient)
{
    KvLogCapture log;
    KvRecordingClient first;
    KvRecordingClient second;
    // Both clients have the same class and so the same name; each registration logs one line,
    // which makes two. The capture has to start before the clients are built.
    EXPECT_EQ(log.count("Register client for typewrapper change notificiation : " + first.getClientName()), 2);
    EXPECT_EQ(first.getClientName(), typeid(KvRecordingClient).name());

    m_value.set(3, ChangeOptions::SendNotification, ChangeSource::Setter);
    EXPECT_EQ(log.count("Project data item changed. ItemId:SampleCount(22), Source:Setter(3), "
                        "Options:SendNotification(1), Action:ProjectData_General(256), Domain:ProjectData(256)"),
              1);
    EXPECT_EQ(first.count(), 1U);
    EXPECT_EQ(second.count(), 1U);
}

// Two users (a groove run and something that nests inside it) each disable
// and enable once: notifications stay held back, on every thread, until the
// last of them has enabled again; a stray enable changes nothing.
TEST_F(KvProjectDataChangeNotificationDispatcherTest, ApplicationWideBlockCountsItsUsers)
{
    KvRecordingClient client;
    KvLogCapture log;
    Inhibitor::disableChangePropagation(InhibitionType::ApplicationWide);
    Inhibitor::disableChangePropagation(InhibitionType::ApplicationWide);
    m_value = 1;
    // A change on a second thread shows that the block is not tied to the thread that opened it.
    runOnThread([this] { m_other = 2; });
    EXPECT_EQ(client.count(), 0U);
    EXPECT_EQ(log.count("Project data item changed. "), 0);

    Inhibitor::enableChangePropagationAgain(InhibitionType::ApplicationWide);
    EXPECT_FALSE(Inhibitor::isChangePropagationEnabled()) << "the first enable ended the other user's block";
    runOnThread([this] { m_other = 3; });
    EXPECT_EQ(client.count(), 0U);

    Inhibitor::enableChangePropagationAgain(InhibitionType::ApplicationWide);
    EXPECT_TRUE(Inhibitor::isChangePropagationEnabled());
    // The count reaches 1, not 4: the three changes made during the block are lost and do not
    // follow once it ends.
    m_value = 3;
    EXPECT_EQ(client.count(), 1U);

    {
        // In this mode the failed check is recorded and the call returns, so the count can be
        // examined afterwards. The expectation object names the check that has to fail.
        const KV::Util::KvTemporaryAssertionModeChanger quiet(KV::Util::KvAssertionControl::AssertionMode::AssertionsEnabled);
        const KV::Test::KvExpectedFailedChecks expected("s_application_wide_count > 0");
        Inhibitor::enableChangePropagationAgain(InhibitionType::ApplicationWide);
    }
    EXPECT_EQ(Inhibitor::getApplicationWideInhibitionCount(), 0);
    // Had the stray enable taken the count to -1, this disable would only bring it back to 0 and
    // block nothing. The enable at the end balances it for the next test.
    Inhibitor::disableChangePropagation(InhibitionType::ApplicationWide);
    EXPECT_FALSE(Inhibitor::isChangePropagationEnabled()) << "a stray enable was kept as credit";
    Inhibitor::enableChangePropagationAgain(InhibitionType::ApplicationWide);
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, ThreadInhibitorHoldsBackOnlyItsOwnThread)
{
    KvRecordingClient client;
    {
        const Inhibitor inhibitor(InhibitionType::CurrentThread, Inhibitor::StartAtOnce);
        m_value = 1;
        EXPECT_EQ(client.count(), 0U);
        // The inhibition count is kept per thread, so the new thread starts at zero and its change
        // gets through.
        runOnThread([this] {
            EXPECT_TRUE(Inhibitor::isChangePropagationEnabled());
            m_other = 2;
        });
        ASSERT_EQ(client.count(), 1U);
        EXPECT_EQ(KvNotificationData::castTo<KvNotificationData_Item>(client.received()[0])->getItemId(),
                  ItemId::StartSample);
    }
    // Second call, not third: the change made under the inhibitor stays lost.
    m_value = 3;
    EXPECT_EQ(client.count(), 2U);
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, ChangesMadeInsideAHandlerReachNobody)
{
    // While clients are being called, their thread is inhibited, so writing m_other here stores 7
    // but starts no nested dispatch. The test for SampleCount keeps the later change of m_other to
    // 8 from being overwritten.
    KvRecordingClient writer([this](const KvNotificationData::Ptr& notification) {
        if (KvNotificationData::castTo<KvNotificationData_Item>(notification)->getItemId() == ItemId::SampleCount)
            m_other = 7;
    });
    KvRecordingClient observer;

    m_value = 1;
    EXPECT_EQ(m_other.get(), 7);
    EXPECT_EQ(writer.count(), 1U);
    EXPECT_EQ(observer.count(), 1U);
    EXPECT_EQ(Inhibitor::getCurrentThreadInhibitionCount(), 0);

    m_other = 8;
    EXPECT_EQ(writer.count(), 2U) << "the next change is dispatched again";
    EXPECT_EQ(observer.count(), 2U);
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, GroupContextsReportOnceForTheOutermostGroup)
{
    KvRecordingClient client;
    {
        // Item changes inside the context are held back, and its destructor sends a single
        // notification for the group.
        const KvProjectDataGroupChangeContext context(ItemGroupId::TrackData);
        m_value = 1;
        m_other = 2;
        EXPECT_EQ(client.count(), 0U);
    }
    ASSERT_EQ(client.count(), 1U);
    auto group = KvNotificationData::castTo<KvNotificationData_Group>(client.received()[0]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->getGroupId(), ItemGroupId::TrackData);

    client.clear();
    {
        const KvProjectDataGroupChangeContext outer(ItemGroupId::ProjectSettings);
        {
            // The end of the inner context sends nothing, because the outer one is still open. The
            // one report names the outer group and has source Assignment, although the item was
            // changed with Setter.
            const KvProjectDataGroupChangeContext inner(ItemGroupId::LayoutSettings);
            m_value.set(4, ChangeOptions::SendNotification, ChangeSource::Setter);
        }
        EXPECT_EQ(client.count(), 0U);
    }
    ASSERT_EQ(client.count(), 1U);
    group = KvNotificationData::castTo<KvNotificationData_Group>(client.received()[0]);
    EXPECT_EQ(group->getGroupId(), ItemGroupId::ProjectSettings);
    EXPECT_EQ(group->getSource(), ChangeSource::Assignment);
    EXPECT_EQ(group->getOptions(), ChangeOptions::SendNotification);
    EXPECT_EQ(KvNotificationChangeInfo::getCurrentGroupId(), ItemGroupId::NotSet);

    client.clear();
    {
        const KvProjectDataGroupChangeContext empty(ItemGroupId::ProjectMetadata);
    }
    EXPECT_EQ(client.count(), 1U) << "a context without changes still reports";
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, DoubleRegistrationIsCalledTwiceAndRemovedOneByOne)
{
    KvRecordingClient client;
    client.registerForNotifications(); // already registered: nothing happens
    // Goes past the client's own guard and lists it a second time. The total then runs 2 after the
    // first change, 3 after one removal, and stays at 3 after the second.
    dispatcher().registerClient(&client);
    m_value = 1;
    EXPECT_EQ(client.count(), 2U);

    dispatcher().unregisterClient(&client);
    m_value = 2;
    EXPECT_EQ(client.count(), 3U);

    client.unregisterFromNotifications();
    m_value = 3;
    EXPECT_EQ(client.count(), 3U);
    dispatcher().unregisterClient(&client); // not listed: nothing happens
    EXPECT_EQ(dispatcher().getClientCount(), 0U);
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, ThrowingClientEndsTheDispatchAndRestoresTheThread)
{
    KvRecordingClient before;
    // Clients are called in the order of registration, so the exception leaves the first one
    // called and the third one not.
    KvRecordingClient thrower([](const KvNotificationData::Ptr&) { throw std::runtime_error("client failed"); });
    KvRecordingClient after;

    EXPECT_THROW(m_value = 5, std::runtime_error);
    EXPECT_EQ(m_value.get(), 5) << "the value is stored before it is reported";
    EXPECT_EQ(before.count(), 1U);
    EXPECT_EQ(after.count(), 0U);
    EXPECT_EQ(Inhibitor::getCurrentThreadInhibitionCount(), 0);
    EXPECT_TRUE(Inhibitor::isChangePropagationEnabled());

    {
        // A group context whose report fails does not pass the failure on.
        const KvProjectDataGroupChangeContext context(ItemGroupId::TrackData);
    }
    EXPECT_EQ(Inhibitor::getCurrentThreadInhibitionCount(), 0);
    // The second call proves that the group report was sent and failed only at the throwing
    // client. An exception that left the context's destructor would end the program.
    EXPECT_EQ(before.count(), 2U);
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, UnbalancedThreadEnableIsReportedAndHoldsBack)
{
    EXPECT_TRUE(KV::Test::expectFailedCheck(KV::Util::KvAssertionControl::AssertionMode::ThrowException, [] {
        Inhibitor::enableChangePropagationAgain(InhibitionType::CurrentThread);
    }));
    // Unlike the application-wide count, which stays at 0, this one does go negative. Propagation
    // needs a count of exactly 0, so -1 blocks as well.
    EXPECT_EQ(Inhibitor::getCurrentThreadInhibitionCount(), -1);
    EXPECT_FALSE(Inhibitor::isChangePropagationEnabled());
    // Brings the count from -1 back to 0; later tests on this thread would otherwise get no
    // notifications.
    Inhibitor::disableChangePropagation(InhibitionType::CurrentThread);
    EXPECT_TRUE(Inhibitor::isChangePropagationEnabled());
}

// A client that another thread destroys while this thread is inside its
// handler: the destruction waits until the handler has returned.
class SlowClient : public KvProjectDataChangeNotificationClient<SlowClient>
{
public:
    SlowClient(std::promise<void>& entered, std::shared_future<void> go_on, std::vector<int>& trail)
        : m_entered(entered), m_go_on(std::move(go_on)), m_trail(trail)
    {
        // Has to come last: from here on another thread can call the handler, which uses the
        // members set above.
        registerForNotifications();
    }
    ~SlowClient() override
    {
        // Has to come first: it waits for a running handler, and after it no new call can arrive.
        // Only then may m_trail and m_work be touched, as the handler uses both without a lock.
        unregisterFromNotifications();
        m_trail.push_back(2);
        m_work.clear();
    }

    void projectDataItemChanged(KvNotificationData::Ptr) override
    {
        // A promise can be set only once, so the test may cause just one call of this handler.
        m_entered.set_value();
        // After a timeout the 1 is missing from the trail, and the comparison in the test fails.
        if (m_go_on.wait_for(time_out) != std::future_status::ready)
            return;
        // Fills a vector that the destructor clears, so a destructor that did not wait would
        // collide with this loop.
        for (int i = 0; i < 1000; ++i)
            m_work.push_back(i);
        m_trail.push_back(1);
    }
    // The empty list does not keep the dispatcher from calling this client.
    KvNotificationProfile::EntryList getNotificationRegistrations() override { return {}; }

private:
    std::promise<void>& m_entered;
    std::shared_future<void> m_go_on;
    std::vector<int>& m_trail;
    std::vector<int> m_work;
};

TEST_F(KvProjectDataChangeNotificationDispatcherTest, ClientDestroyedOnAnotherThreadWaitsForItsRunningHandler)
{
    // These objects are declared before the client because it keeps references to two of them and
    // must not outlive them.
    std::promise<void> entered;
    std::promise<void> go_on;
    std::latch destroyer_ready(1);
    std::vector<int> trail; // written by the handler, then by the destructor, never at once
    auto client = std::make_unique<SlowClient>(entered, go_on.get_future().share(), trail);

    auto dispatching = std::async(std::launch::async, [this] { m_value = 1; });
    // Destruction may start only once the handler is running; otherwise the client could be gone
    // before the change reaches it.
    ASSERT_EQ(entered.get_future().wait_for(time_out), std::future_status::ready);
    auto destroying = std::async(std::launch::async, [&] {
        destroyer_ready.count_down();
        client.reset();
    });
    // The latch tells that the destroying thread has started, not how far reset() has come. The
    // expected order holds either way, since the handler is already running.
    ASSERT_TRUE(waitForLatch(destroyer_ready));
    go_on.set_value();

    ASSERT_EQ(dispatching.wait_for(time_out), std::future_status::ready);
    ASSERT_EQ(destroying.wait_for(time_out), std::future_status::ready);
    dispatching.get();
    destroying.get();
    EXPECT_EQ(trail, (std::vector<int>{1, 2}));
    EXPECT_EQ(dispatcher().getClientCount(), 0U);
}

TEST_F(KvProjectDataChangeNotificationDispatcherTest, ConcurrentChangesAndRegistrationsAreSafe)
{
    constexpr int writers = 3;
    constexpr int changes = 300;
    constexpr int churners = 2;
    KvRecordingClient steady;
    // Holds all five threads until the last has arrived, so that changes and registrations
    // overlap.
    std::latch start(writers + churners);
    std::atomic<bool> writing_done{false};

    std::vector<std::future<void>> tasks;
    for (int w = 0; w < writers; ++w)
        tasks.push_back(std::async(std::launch::async, [&start] {
            // Each writer has its own value, so the threads share only the dispatcher and the
            // clients.
            KvProjectDataType<int> value(ItemId::IssuePeakSample, 0);
            start.arrive_and_wait();
            for (int i = 0; i < changes; ++i)
                value = i;
        }));
    for (int c = 0; c < churners; ++c)
        tasks.push_back(std::async(std::launch::async, [&start, &writing_done] {
            start.arrive_and_wait();
            while (!writing_done.load())
            {
                // The context is declared second and destroyed first, so its group report goes out
                // while this client is still registered.
                KvRecordingClient transient;
                const KvProjectDataGroupChangeContext context(ItemGroupId::ProjectAnalysisIssue);
            }
        }));
    for (int w = 0; w < writers; ++w)
    {
        ASSERT_EQ(tasks[w].wait_for(time_out), std::future_status::ready);
        tasks[w].get();
    }
    // The churners loop until this is set, so it has to come before waiting for them and after the
    // writers are done.
    writing_done = true;
    for (std::size_t c = writers; c < tasks.size(); ++c)
    {
        ASSERT_EQ(tasks[c].wait_for(time_out), std::future_status::ready);
        tasks[c].get();
    }

    // The churners add a varying number of group notifications, so only kind 0 is counted. 3
    // writers with 300 changes give 900, which includes the first assignment of 0 to a value that
    // is already 0.
    std::size_t items = 0;
    for (const auto& notification : steady.received())
        items += notification->getKind() == 0 ? 1 : 0;
    EXPECT_EQ(items, std::size_t(writers * changes));
    // Only steady is left; each transient client removed itself when it was destroyed.
    EXPECT_EQ(dispatcher().getClientCount(), 1U);
}
} // namespace
