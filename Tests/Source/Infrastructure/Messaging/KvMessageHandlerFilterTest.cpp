/*
 * Sends one message at each of three run levels and counts who gets it: the registered receiver or
 * the item in the messaging service's filter. A send is expected to raise just one of the two
 * counters, so together they tell which path the message took. The services are registered by hand
 * and unregistered again before the objects behind them are destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "Infrastructure/Messaging/KvFilterItem.h"
#include "Infrastructure/Messaging/KvIMessaging.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageFilterManager.h"
#include "Infrastructure/Messaging/KvMessageFilterThread.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessaging.h"
#include "Infrastructure/Shutdown/KvShutdownSynchronizer.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

namespace
{
using namespace KV::Messaging;
using FilteredMessage = KvMessage<KvMessageId::UnitTestId3, KvMessageEmptyPayload>;

class CountingReceiver : public KvMessageListener<CountingReceiver>
{
public:
    CountingReceiver() { KvMessageHandler::registerMessageCallback(this, &CountingReceiver::onMessage); }
    ~CountingReceiver() override { stopListening(); }
    void onMessage(const FilteredMessage&) { ++calls; }
    std::atomic<int> calls{0};
};

// The handler asks the messaging service's filter from run level Initializing
// on; from Shutdown on (the service is destroyed before the handler) messages
// go straight to the receivers.
TEST(KvMessageHandlerFilterTest, FilterIsConsultedFromInitializingUntilShutdown)
{
    KV::Test::KvMessagingTestEnvironment environment;
    // Declared outside the inner block, so it stays registered for the whole life of the messaging
    // service and is removed only after that is gone.
    KV::Lifecycle::KvShutdownSynchronizer synchronizer;
    InterfaceManager().setInterface<KV::Lifecycle::KvIShutdownSynchronizer>(&synchronizer);
    CountingReceiver receiver;
    std::atomic<int> taken{0};
    {
        auto messaging = std::make_unique<KvMessaging>();
        InterfaceManager().setInterface<KvIMessaging>(messaging.get());
        // The item has no conditions that could refuse a message, so a send of this id that
        // reaches the filter ends in taken and not at the receiver.
        messaging->getMessageFilterManager()->addFilterItem(
            KvMessageId::UnitTestId3,
            std::make_shared<KvFilterItem>(KvIFilterItem::Conditions{}, [&taken](const KvMessageBase&) { ++taken; }, 0,
                                           [](KvMessageBase*) {}));

        // The service and its filter item are already in place here, so it is the run level alone
        // that sends this message past them.
        FilteredMessage before_initializing;
        KvMessageHandler::postMessageSync(&before_initializing);
        EXPECT_EQ(receiver.calls.load(), 1);
        EXPECT_EQ(taken.load(), 0);

        KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Initializing);
        FilteredMessage filtered;
        KvMessageHandler::postMessageSync(&filtered);
        EXPECT_EQ(receiver.calls.load(), 1) << "the filter took it";
        EXPECT_EQ(taken.load(), 1);

        KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Shutdown);
        InterfaceManager().removeInterface<KvIMessaging>();
        // The filter thread is stopped while the service still exists; the service itself is
        // destroyed at the closing brace, before the last send.
        messaging->getMessageFilterThread()->stopThreadAndWait();
    }
    FilteredMessage after_shutdown;
    KvMessageHandler::postMessageSync(&after_shutdown);
    EXPECT_EQ(receiver.calls.load(), 2);
    EXPECT_EQ(taken.load(), 1);
    InterfaceManager().removeInterface<KV::Lifecycle::KvIShutdownSynchronizer>();
}
} // namespace
