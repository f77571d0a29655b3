#include "KvStateMachineTestEnvironment.h"

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/Messaging/KvFilterItem.h"
#include "Infrastructure/Messaging/KvIMessaging.h"
#include "Infrastructure/Messaging/KvMessageFilterManager.h"
#include "Infrastructure/Messaging/KvMessaging.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Support/KvLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace KV::StateMachine;
using namespace std::chrono_literals;
using KV::Test::KvLogCapture;
using KV::Test::KvProjectHandlerTestDouble;
using KV::Test::KvRecordingListener;
using KV::Test::KvRecordingTestingListener;
using KV::Test::KvStateMachineTestEnvironment;
using StateMachineClient::EventId;
using StateMachineClient::StateId;
using Behaviour = KvProjectHandlerTestDouble::Behaviour;
using SwitchSelection = KvEvent<EventId::SwitchCurrentTrackListSelection>;

// Events that arrive while the initial state is still being entered wait for
// it: they run in DiscLayout, and the listeners see the initial entry first.
TEST(KvStateMachineInitialState, EventsWaitUntilTheInitialEntryHasBeenTold)
{
    KvLogCapture log;
    KvStateMachineTestEnvironment env;
    KvRecordingListener listener; // registers itself
    KvRecordingTestingListener processed;
    env.machine().addTestingListener(&processed);

    // Sends until the machine has taken one event (sends before the machine
    // listens reach nobody).
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop.load() && !env.machine().hasPendingEvents(true) && processed.sendIds().empty())
        {
            KvPoster::postEventSync<SwitchSelection>();
            std::this_thread::yield();
        }
    });
    env.machine().initialise();
    const bool taken = KV::Test::pumpMessageLoopUntil(
        [&] { return env.machine().hasPendingEvents(true) || !processed.sendIds().empty(); }, 30s);
    stop = true;
    sender.join();
    ASSERT_TRUE(taken);
    ASSERT_TRUE(env.waitUntilIdle(30s));

    const auto notifications = listener.notifications();
    const auto count = processed.sendIds().size();
    ASSERT_FALSE(notifications.empty());
    EXPECT_TRUE(notifications.front().entry);
    EXPECT_EQ(notifications.front().state, StateId::DiscLayout);
    EXPECT_NE(notifications.front().event, EventId::SwitchCurrentTrackListSelection);
    // Every event ran its transition in DiscLayout: one exit and one entry each.
    EXPECT_EQ(notifications.size(), 1 + 2 * count);
    env.machine().removeTestingListener(&processed);
}

// A Load event whose action fails releases whoever waits on its
// synchronisation object; so does one the machine never carries out.
TEST(KvStateMachineLoadSave, WaiterIsReleasedWhenTheEventIsNotCarriedOut)
{
    KvLogCapture log;
    KvStateMachineTestEnvironment env;
    ASSERT_TRUE(env.initialise());
    env.handler().setBehaviour(EventId::LoadProject, Behaviour::ThrowWithoutPosting);

    auto load = std::make_shared<KvEventProjectProcessing<EventId::LoadProject>>(
        juce::File("/p/a.groove"), KV::Threading::SynchronizationId::LoadProject);
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvPoster::StateMachineEventMessage(load));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return load->getSynchronization().isSignalled(); }, 30s));
    ASSERT_TRUE(env.waitUntilIdle(30s));
}

// A Save event held back behind a processing state that never ends is
// released when the machine goes.
TEST(KvStateMachineLoadSave, HeldBackEventReleasesItsWaiterWhenTheMachineGoes)
{
    KvLogCapture log;
    auto save = std::make_shared<KvEventProjectProcessing<EventId::SaveProject>>(
        juce::File("/p/b.groove"), KV::Threading::SynchronizationId::SaveProject);
    {
        KvStateMachineTestEnvironment env;
        ASSERT_TRUE(env.initialise());
        env.handler().setBehaviour(EventId::AddSide, Behaviour::Hold);
        KvPoster::postEventAsync<KvEvent<EventId::AddSide>>();
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return env.machine().getCurrentState() == StateId::TracksProcessing; }, 30s));
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvPoster::StateMachineEventMessage(save));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [&] { return env.machine().hasPendingEvents(true) && !env.machine().hasPendingEvents(false); }, 30s));
        EXPECT_FALSE(save->getSynchronization().isSignalled());
    }
    EXPECT_TRUE(save->getSynchronization().isSignalled());
}

// Binding the actions needs the project handler: without it the machine
// refuses to start instead of crashing on the first event.
TEST(KvStateMachineSetUp, InitialiseWithoutTheProjectHandlerFails)
{
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Messaging::KvMessageHandler::setFlags(1);
    KV::Lifecycle::KvComponent_ThreadPool pool;
    KV::Lifecycle::KvComponent_StateMachine component;
    pool.create();
    component.create();
    auto* machine = InterfaceManager().getInterface<KvIStateMachine>();
    bool failed = false;
    try
    {
        machine->initialise();
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        failed = error.getErrorCode() == KV::ErrorHandling::ErrorCode::Internal::Uninitialized;
    }
    EXPECT_TRUE(failed);
    component.destroy();
    pool.destroy();
    KV::Messaging::KvMessageHandler::setFlags(0);
    KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, KV::ErrorHandling::ErrorCode::Internal::Uninitialized);
}

// One end-of-notifications message is lost on its way (a filter takes it).
// Only its own notification waits (until the barrier's time-out); the ones
// after it are released by their own messages.
TEST(KvStateMachineBarrier, LostEndOfNotificationsHoldsUpOnlyItsOwnNotification)
{
    KvLogCapture log;
    KvStateMachineTestEnvironment env;
    ASSERT_TRUE(env.initialise());

    auto messaging = std::make_unique<KV::Messaging::KvMessaging>();
    InterfaceManager().setInterface<KV::Messaging::KvIMessaging>(messaging.get());
    std::atomic<bool> drop_next{true};
    std::atomic<int> dropped{0};
    messaging->getMessageFilterManager()->addFilterItem(
        KV::Messaging::KvMessageId::StateMachineEndOfNotificatons,
        std::make_shared<KV::Messaging::KvFilterItem>(
            KV::Messaging::KvIFilterItem::Conditions{[&drop_next] { return drop_next.load(); }},
            [&](const KV::Messaging::KvMessageBase&) {
                drop_next = false;
                ++dropped;
            },
            0, [](KV::Messaging::KvMessageBase*) {}));
    KV::Messaging::KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Initializing);
    KvStateMachine::setNotificationBarrierTimeout(300ms);

    KvPoster::postEventAsync<SwitchSelection>();
    KvPoster::postEventAsync<SwitchSelection>();
    const bool idle = env.waitUntilIdle(30s);

    KvStateMachine::setNotificationBarrierTimeout(60s);
    KV::Messaging::KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Shutdown);
    InterfaceManager().removeInterface<KV::Messaging::KvIMessaging>();
    messaging.reset();
    KV::Messaging::KvMessageHandler::setRunLevel(Interfaceable::RunLevel::Running);

    ASSERT_TRUE(idle);
    EXPECT_EQ(dropped.load(), 1);
    EXPECT_EQ(log.count("did not come back in time"), 1);
}
} // namespace
