/*
 * Checks that the objects behind message delivery can come and go while messages are under way: a
 * second connector to the message loop, the messaging service with its filter, and a connector
 * used by two threads at once. A counting receiver shows whether each message arrived in the end.
 * Where two threads must overlap, promises hold one inside a call until the other is seen to wait,
 * so the result does not hang on timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "Infrastructure/Messaging/KvFilterItem.h"
#include "Infrastructure/Messaging/KvIMessaging.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageFilterManager.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterface.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessaging.h"
#include "Infrastructure/Shutdown/KvShutdownSynchronizer.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Support/KvLogCapture.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

namespace
{
using namespace KV::Messaging;
using namespace std::chrono_literals;
using Message = KvMessage<KvMessageId::UnitTestId3, KvMessageEmptyPayload>;

// The counter is atomic because a delivery may run on a sender thread while the test thread reads
// it.
class LifetimeCountingReceiver : public KvMessageListener<LifetimeCountingReceiver>
{
public:
    LifetimeCountingReceiver() { KvMessageHandler::registerMessageCallback(this, &LifetimeCountingReceiver::onMessage); }
    ~LifetimeCountingReceiver() override { stopListening(); }
    void onMessage(const Message&) { ++calls; }
    std::atomic<int> calls{0};
};

// A second connector to the message loop leaves the first one working.
TEST(KvMessageServicesLifetime, SecondInterfaceDoesNotReplaceTheFirstConnector)
{
    KV::Test::KvMessagingTestEnvironment environment;
    LifetimeCountingReceiver receiver;
    {
        // Built and destroyed again before the post, so both its start and its end have had the
        // chance to disturb the first connector.
        KvMessageHandlerInterface second;
    }
    KvMessageHandler::postMessageAsync(new Message());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return receiver.calls.load() == 1; }, 30s));
}

// The messaging service goes (shut-down) while another thread delivers a
// message through its filter: the service is taken away only after that
// delivery has left it.
TEST(KvMessageServicesLifetime, MessagingServiceOutlivesTheDeliveriesInIt)
{
    KV::Test::KvMessagingTestEnvironment environment;
    KV::Lifecycle::KvShutdownSynchronizer synchronizer;
    InterfaceManager().setInterface<KV::Lifecycle::KvIShutdownSynchronizer>(&synchronizer);
    LifetimeCountingReceiver receiver;
    KV::Test::KvLogCapture log;

    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    auto messaging = std::make_unique<KvMessaging>();
    InterfaceManager().setInterface<KvIMessaging>(messaging.get());
    // The condition is used as a stopping point: it runs on the sender's thread inside the filter
    // and holds the delivery there. It then returns false, so the item declines the message and
    // the receiver still gets it, which gives the count of 1 at the end.
    messaging->getMessageFilterManager()->addFilterItem(
        KvMessageId::UnitTestId3,
        std::make_shared<KvFilterItem>(
            KvIFilterItem::Conditions{[&entered, released] {
                entered.set_value();
                released.wait_for(60s);
                return false;
            }},
            [](const KvMessageBase&) {}, 0, [](KvMessageBase*) {}));
    // The filter is consulted only from this level on; without it the send would go straight to
    // the receiver and never enter the condition.
    KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Initializing);

    std::thread sender([] {
        Message message;
        KvMessageHandler::postMessageSync(&message);
    });
    // Shut-down starts only once the delivery is known to be inside the filter.
    ASSERT_EQ(entered.get_future().wait_for(30s), std::future_status::ready);

    std::atomic<bool> gone{false};
    std::thread destroyer([&] {
        // The order matters: the level first turns new sends away from the filter, then the
        // service is unregistered, and only then is it destroyed.
        KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Shutdown);
        InterfaceManager().removeInterface<KvIMessaging>();
        messaging.reset();
        gone = true;
    });
    // Ends on either outcome, the log line of the wait or the service being gone; the next check
    // tells which of them it was.
    EXPECT_TRUE(KV::Test::waitUntil(
        [&] { return gone.load() || log.contains("Waiting for deliveries through the messaging services to finish."); },
        30s));
    EXPECT_FALSE(gone.load()) << "the service went while a delivery was still in it";
    release.set_value();
    destroyer.join();
    sender.join();
    EXPECT_EQ(receiver.calls.load(), 1);
    InterfaceManager().removeInterface<KV::Lifecycle::KvIShutdownSynchronizer>();
    // Restores the level the destroyer thread changed, before the environment is destroyed.
    KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Running);
}
} // namespace

// Two threads post through a connector that has posted nothing yet: the
// framework makes the connector's weak reference on the first post, which
// two first posts at once would both write.
TEST(KvMessageServicesLifetime, TwoThreadsPostTheFirstMessagesAtOnce)
{
    KV::Test::KvMessagingTestEnvironment environment;
    LifetimeCountingReceiver receiver;
    // Made for this test, so neither thread can find the work of a first post already done.
    KvMessageHandlerInterface fresh;
    std::promise<void> go;
    const auto start = go.get_future().share();
    // Both threads wait on a copy of the same shared future, so one set_value lets them go
    // together and their first posts fall as close as possible.
    const auto post = [&fresh, start] {
        start.wait();
        // Posts on the connector itself and not through the static handler, so that it is this
        // object's first post that is raced.
        fresh.postMessage(new KvMessage<KvMessageId::UnitTestId3, KvMessageEmptyPayload>());
    };
    std::thread first(post);
    std::thread second(post);
    go.set_value();
    first.join();
    second.join();
    // Both messages must arrive: a post lost in the race would leave the count at 1 until the wait
    // runs out.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return receiver.calls.load() == 2; }, 30s));
}
