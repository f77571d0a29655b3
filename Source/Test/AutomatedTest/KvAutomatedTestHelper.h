#pragma once

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListenerTesting.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <unordered_set>

namespace KV::StateMachine
{
class KvIStateMachine;
}

namespace KV::Test
{
class KvITestManager;
}

namespace KV::Test::AutomatedTest
{
// Watches the application for the self-test: states entered and left (on the
// message thread), events processed (on the state-machine thread), messages
// delivered; and offers the waits built on them, each polling at a fixed
// step. Every wait ends: at its time-out, or when a stop of the tests is
// requested (then it raises the stop error).
class KvAutomatedTestHelper : public KV::StateMachine::KvIStateMachineListener,
                              public KV::StateMachine::KvIStateMachineListenerTesting,
                              public KV::Messaging::KvMessageListener<KvAutomatedTestHelper>
{
public:
    using MessageTest = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TestMessage, KV::Messaging::KvMessageEmptyPayload>;

    // The bound of every wait of the self-test (20 minutes).
    static constexpr int DefaultTimeoutMs = 1'200'000;

    KvAutomatedTestHelper();
    ~KvAutomatedTestHelper() override;

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void eventProcessed(int send_id) override;

    KV::StateMachine::KvIStateMachine* getStateMachine() const { return m_state_machine; }
    KV::Test::KvITestManager* getTestManager() const { return m_test_manager; }

    static void setStopTests(bool stop) { m_stop_tests = stop; }
    static bool isStopTests() { return m_stop_tests.load(); }

    // True when the condition turned false before `timeout_ms`.
    bool waitWhile(int timeout_ms, int step_ms, const std::function<bool()>& condition);
    static StateMachineClient::StateId getStateId();
    static StateMachineClient::EventId getEventId();
    bool waitForState(StateMachineClient::StateId state, int timeout_ms, int step_ms);
    bool waitForAnyState(std::initializer_list<StateMachineClient::StateId> states, int timeout_ms, int step_ms);
    // True when the state machine is in DiscLayout before `timeout_ms`.
    bool waitUntilIdle(int timeout_ms);
    bool waitForEvent(StateMachineClient::EventId event, int timeout_ms, int step_ms);
    bool waitForAnyEvent(std::initializer_list<StateMachineClient::EventId> events, int timeout_ms, int step_ms);
    // True when the state at the end equals the state at the start.
    bool isStateStable(int duration_ms);
    // These three end at `timeout_ms` too; an expired wait fails its check.
    void waitForMessagesProcessed(int send_id, int timeout_ms = DefaultTimeoutMs);
    void waitForPendingMessages(int timeout_ms = DefaultTimeoutMs);
    void waitForEventProcessed(int send_id, int timeout_ms = DefaultTimeoutMs);
    void waitOneSecond();

private:
    void onTestMessage(const MessageTest& message);
    // Sleeps one step; raises the stop error when a stop was requested.
    static void sleepStep(int step_ms);
    static void throwIfStopped();
    template <class Id, class Read>
    static bool waitForAny(std::initializer_list<Id> ids, int timeout_ms, int step_ms, Read read);

    KV::StateMachine::KvIStateMachine* m_state_machine = nullptr;
    KV::Test::KvITestManager* m_test_manager = nullptr;
    std::mutex m_send_id_mutex;
    std::unordered_set<int> m_processed_event_send_ids;

    static inline StateMachineClient::StateId m_state_id = StateMachineClient::StateId::Invalid;
    static inline StateMachineClient::EventId m_event_id = StateMachineClient::EventId::Invalid;
    static inline std::mutex m_state_mutex;
    static inline std::atomic<bool> m_stop_tests{false};
};
} // namespace KV::Test::AutomatedTest
