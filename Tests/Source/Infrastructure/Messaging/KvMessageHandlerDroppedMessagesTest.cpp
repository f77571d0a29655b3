#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"

namespace
{
using namespace KV::Messaging;
using DroppedMessage = KvMessage<KvMessageId::UnitTestId1, KvMessageEmptyPayload>;

// A message loop that drops what it is given, as the framework's loop does
// with a message posted after the quit request or for a receiver gone.
class KvDroppingMessageLoop : public KvMessageHandlerInterfaceBase
{
public:
    void postMessage(juce::Message* message) override
    {
        ++posted;
        const juce::Message::Ptr dropped(message);
    }
    bool isQuitMessagePosted() override { return false; }
    bool isMessageThread() override { return true; }
    bool callOnMessageThread(std::function<void()>) override { return false; }

    std::atomic<int> posted{0};
};

// A message the loop dropped undelivered is no longer pending: whoever
// waits for the pending messages to be delivered is not kept waiting.
TEST(KvMessageHandlerDroppedMessagesTest, AMessageTheLoopDropsIsNoLongerPending)
{
    KV::Main::KvApplicationState::setShuttingDown(false);
    KvDroppingMessageLoop loop;
    KvMessageHandler::initialize(&loop);
    for (int i = 0; i < 3; ++i)
        KvMessageHandler::postMessageAsync(new DroppedMessage());
    EXPECT_EQ(loop.posted.load(), 3);
    EXPECT_FALSE(KvMessageHandler::hasPendingMessages());
    KvMessageHandler::deinitialize();
}

// A message of an earlier handler, dropped after a new one started, does
// not take one of the new handler's messages off its count.
TEST(KvMessageHandlerDroppedMessagesTest, AMessageOfAnEarlierHandlerLeavesTheCountOfTheNextAlone)
{
    KV::Main::KvApplicationState::setShuttingDown(false);
    class KvHoldingMessageLoop : public KvDroppingMessageLoop
    {
    public:
        void postMessage(juce::Message* message) override { held.push_back(message); }
        std::vector<juce::Message::Ptr> held;
    };
    KvHoldingMessageLoop first;
    KvMessageHandler::initialize(&first);
    KvMessageHandler::postMessageAsync(new DroppedMessage());
    EXPECT_TRUE(KvMessageHandler::hasPendingMessages());
    KvMessageHandler::deinitialize();

    KvHoldingMessageLoop second;
    KvMessageHandler::initialize(&second);
    KvMessageHandler::postMessageAsync(new DroppedMessage());
    first.held.clear();
    EXPECT_TRUE(KvMessageHandler::hasPendingMessages()) << "the new handler's message is still queued";
    second.held.clear();
    EXPECT_FALSE(KvMessageHandler::hasPendingMessages());
    KvMessageHandler::deinitialize();
}
} // namespace
