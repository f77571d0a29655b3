#include "Test/AutomatedTest/KvAutomatedTestHelper.h"

#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/Utilities/KvTestVerify.h"

#include <chrono>
#include <thread>

namespace KV::Test::AutomatedTest
{
using KV::Messaging::KvMessageHandler;
using StateMachineClient::EventId;
using StateMachineClient::StateId;

KvAutomatedTestHelper::KvAutomatedTestHelper()
{
    InterfaceManager registry;
    m_test_manager = registry.getInterface<KV::Test::KvITestManager>();
    m_state_machine = registry.getInterface<KV::StateMachine::KvIStateMachine>();
    m_state_machine->addTestingListener(this);
    KvMessageHandler::registerMessageCallback(this, &KvAutomatedTestHelper::onTestMessage);
}

KvAutomatedTestHelper::~KvAutomatedTestHelper()
{
    stopListening();
    InterfaceManager registry;
    if (registry.hasInterface<KV::StateMachine::KvIStateMachine>())
        registry.getInterface<KV::StateMachine::KvIStateMachine>()->removeTestingListener(this);
}

void KvAutomatedTestHelper::onTestMessage(const MessageTest&)
{
}

void KvAutomatedTestHelper::StateEntry(StateId state, StateMachineClient::EventPtr)
{
    std::lock_guard lock(m_state_mutex);
    m_state_id = state;
    KV::Test::KvAutomatedTestStatusLineHandler::setCurrentStateId(state);
}

void KvAutomatedTestHelper::StateExit(StateId, StateMachineClient::EventPtr event)
{
    std::lock_guard lock(m_state_mutex);
    m_event_id = event != nullptr ? StateMachineClient::getEventIdOf(event) : EventId::Invalid;
    KV::Test::KvAutomatedTestStatusLineHandler::setLastEventId(m_event_id);
}

void KvAutomatedTestHelper::eventProcessed(int send_id)
{
    std::lock_guard lock(m_send_id_mutex);
    m_processed_event_send_ids.insert(send_id);
}

StateId KvAutomatedTestHelper::getStateId()
{
    std::lock_guard lock(m_state_mutex);
    return m_state_id;
}

EventId KvAutomatedTestHelper::getEventId()
{
    std::lock_guard lock(m_state_mutex);
    return m_event_id;
}

void KvAutomatedTestHelper::throwIfStopped()
{
    if (m_stop_tests.load())
    {
        KV_LOG(Trace, Test, "Wait ended: the tests are stopping");
        KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Test::FlowControl_TestsStopped>(
            KV_SOURCE_LOCATION);
    }
}

void KvAutomatedTestHelper::sleepStep(int step_ms)
{
    throwIfStopped();
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    throwIfStopped();
}

bool KvAutomatedTestHelper::waitWhile(int timeout_ms, int step_ms, const std::function<bool()>& condition)
{
    int elapsed = 0;
    while (true)
    {
        const bool holds = condition();
        if (elapsed >= timeout_ms || !holds)
            return elapsed < timeout_ms;
        sleepStep(step_ms);
        elapsed += step_ms;
    }
}

bool KvAutomatedTestHelper::waitForState(StateId state, int timeout_ms, int step_ms)
{
    return waitWhile(timeout_ms, step_ms, [state] { return getStateId() != state; });
}

bool KvAutomatedTestHelper::waitForEvent(EventId event, int timeout_ms, int step_ms)
{
    return waitWhile(timeout_ms, step_ms, [event] { return getEventId() != event; });
}

template <class Id, class Read>
bool KvAutomatedTestHelper::waitForAny(std::initializer_list<Id> ids, int timeout_ms, int step_ms, Read read)
{
    if (timeout_ms <= 0 || ids.size() == 0)
        return false;
    int elapsed = 0;
    while (true)
    {
        bool matched = false;
        for (const Id id : ids)
        {
            if (read() == id)
                matched = true;
            else
                sleepStep(step_ms);
            elapsed += step_ms;
        }
        if (matched)
            return elapsed < timeout_ms;
        if (elapsed >= timeout_ms)
            return false;
    }
}

bool KvAutomatedTestHelper::waitForAnyState(std::initializer_list<StateId> states, int timeout_ms, int step_ms)
{
    return waitForAny(states, timeout_ms, step_ms, &KvAutomatedTestHelper::getStateId);
}

bool KvAutomatedTestHelper::waitForAnyEvent(std::initializer_list<EventId> events, int timeout_ms, int step_ms)
{
    return waitForAny(events, timeout_ms, step_ms, &KvAutomatedTestHelper::getEventId);
}

bool KvAutomatedTestHelper::waitUntilIdle(int timeout_ms)
{
    return waitForState(StateId::DiscLayout, timeout_ms, 10);
}

bool KvAutomatedTestHelper::isStateStable(int duration_ms)
{
    const StateId start = getStateId();
    int elapsed = 0;
    while (elapsed < duration_ms && getStateId() == start)
    {
        sleepStep(250);
        elapsed += 250;
    }
    return getStateId() == start;
}

void KvAutomatedTestHelper::waitForMessagesProcessed(int send_id, int timeout_ms)
{
    Util::KvTestVerify::verify(
        waitWhile(timeout_ms, 100, [send_id] { return KvMessageHandler::getLastSendIdProcessed() < send_id; }));
}

void KvAutomatedTestHelper::waitForPendingMessages(int timeout_ms)
{
    waitForMessagesProcessed(KvMessageHandler::postMessageAsync(new MessageTest()), timeout_ms);
}

void KvAutomatedTestHelper::waitForEventProcessed(int send_id, int timeout_ms)
{
    Util::KvTestVerify::verify(waitWhile(timeout_ms, 100, [this, send_id] {
        std::lock_guard lock(m_send_id_mutex);
        return m_processed_event_send_ids.erase(send_id) == 0;
    }));
}

void KvAutomatedTestHelper::waitOneSecond()
{
    std::this_thread::sleep_for(std::chrono::seconds(1));
}
} // namespace KV::Test::AutomatedTest
