#pragma once

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Infrastructure/Messaging/KvMessagePayloadStateMachineEvent.h"
#include "Infrastructure/StateMachine/KvEventHolder.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineClientRegistration.h"
#include "Infrastructure/StateMachine/KvIStateMachineDefinition.h"
#include "Infrastructure/StateMachine/KvStateMachineEventGatekeeper.h"
#include "Infrastructure/StateMachine/KvStateMachineListenerList.h"
#include "Infrastructure/StateMachine/KvStateMachineThread.h"
#include "Infrastructure/StateMachine/KvStateTableClient.h"
#include "StateMachine/StateTable.h"
#include "Threading/WakeUpSignal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class KvMessageHandlerInterfaceBase;

namespace KV::StateMachine
{
class KvIStateMachineListener;
class KvIStateMachineListenerTesting;

// The application state machine. Events arrive as StateMachineEvent messages,
// are queued on the machine's own thread, pass the gatekeeper and run as
// transitions of the state table; state exit and entry are told to the
// listeners on the message thread, and a transition goes on only after they
// have all been told.
class KvStateMachine : public KvIStateMachine, public KV::Messaging::KvMessageListener<KvStateMachine>
{
public:
    using StateTable = Orlisk::Lib::StateMachine::StateTable<KvStateMachine, StateMachineClient::kNumStates,
                                                             StateMachineClient::kNumEvents, KvStateTableClient>;
    using StateFunction = void (KvStateMachine::*)(StateMachineClient::StateId, StateMachineClient::EventPtr);
    using ProcessingRecordCallback = std::function<void(const ProcessingRecord&)>;
    using EventNotificationMap = std::unordered_map<StateMachineClient::EventId, std::vector<ProcessingRecordCallback>>;

    using StateMachineEventMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::StateMachineEvent,
                                 KV::Messaging::KvMessagePayloadStateMachineEvent>;
    // Carries the ticket of the notification whose end it marks.
    using EndOfNotificationsMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::StateMachineEndOfNotificatons,
                                 KV::Messaging::KvMessagePayloadParameterTemplate<std::uint64_t>>;
    using ApplicationIsShuttingDownMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationIsShuttingDown,
                                 KV::Messaging::KvMessageEmptyPayload>;

    // The part through which the project handler registers as receiver of the actions.
    class CallbackReceivers : public KvIStateMachineClientRegistration
    {
    public:
        void registerClient(KV::ProjectHandling::KvIStateMachineActions* project_handler) override;
        KV::ProjectHandling::KvIStateMachineActions* getProjectHandler() const { return m_project_handler.load(); }

    private:
        std::atomic<KV::ProjectHandling::KvIStateMachineActions*> m_project_handler{nullptr};
    };

    static KvStateMachine* create(std::shared_ptr<KvIStateMachineDefinition> definition);
    ~KvStateMachine() override;

    KvStateMachine(const KvStateMachine&) = delete;
    KvStateMachine& operator=(const KvStateMachine&) = delete;

    CallbackReceivers* getCallbackReceivers() { return &m_callback_receivers; }

    void registerState(StateMachineClient::StateId state, StateFunction entry, StateFunction exit,
                       StateFunction third);

    template <class Event>
    bool NoGuard(typename Event::SharedPtr)
    {
        return true;
    }

    template <class Event>
    void NoAction(typename Event::SharedPtr)
    {
    }

    // KvIStateMachine
    StateMachineClient::StateId getCurrentState() const override;
    void initialise() override;
    void addListener(KvIStateMachineListener* listener) override;
    void removeListener(KvIStateMachineListener* listener) override;
    void addTestingListener(KvIStateMachineListenerTesting* listener) override;
    void removeTestingListener(KvIStateMachineListenerTesting* listener) override;
    void setAcceptInfo(const ProcessingRecord& info) override;
    ProcessingRecord getAcceptInfo() const override;
    void reportStateNotRegistered(StateMachineClient::StateId state) override;
    bool hasPendingEvents(bool include_held_back) const override;
    int getLastProcessedEventSendId() const override;
    std::string getStateText(StateMachineClient::StateId state) const override;
    std::string getEventText(StateMachineClient::EventId event) const override;
    bool isIdleState(StateMachineClient::StateId state) const override;
    bool isProcessingState(StateMachineClient::StateId state) const override;

    // On the state-machine thread: the gatekeeper first, then the transition.
    void processEvent(const KvEventHolderPtr& holder);
    void runTransition(const KvEventHolderPtr& holder);

    bool isEventQueueEmpty() const;
    // Called by the table's client right after the table changed its state.
    void onTableStateChanged(StateMachineClient::StateId state) { m_current_state = state; }
    std::string getStateTableDescription() const;

    // Entry and exit function of every state: tell the listeners on the
    // message thread and wait until all of them have been told.
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event);
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event);

    void onApplicationIsShuttingDown(const ApplicationIsShuttingDownMessage& message);
    void onEndOfNotifications(const EndOfNotificationsMessage& message);
    void onStateMachineEvent(const StateMachineEventMessage& message);

    // How long a notification waits for its end-of-notifications message
    // before it goes on without it (the message may have been lost).
    static void setNotificationBarrierTimeout(std::chrono::milliseconds timeout) { m_barrier_timeout_ms = timeout.count(); }
    // How often a notification waiting for its end-of-notifications message
    // looks whether the machine is stopping (the message itself wakes it).
    static void setNotificationBarrierPollStep(std::chrono::milliseconds step) { m_barrier_poll_step_ms = step.count(); }

    // Releases whoever waits on an event's synchronisation object (a Load or
    // Save event) when the event will not be carried out: dropped, refused
    // or failed.
    static void releaseEventWaiters(const StateMachineClient::EventPtr& event);

    // Run after a notification of an event; filled by nobody in the application.
    static inline EventNotificationMap m_event_notification_map_state_entry;
    static inline EventNotificationMap m_event_notification_map_state_exit;

private:
    friend class KvStateMachineDefinition;

    KvStateMachine();

    void setInitialState();
    void waitForInitialStateJob();
    void notifyListeners(bool entry, StateMachineClient::StateId state, const StateMachineClient::EventPtr& event);
    void waitForNotificationBarrier();
    bool isListenerRegistered(KvIStateMachineListener* listener) const;
    void notifyEventCallbacks(const EventNotificationMap& map, StateMachineClient::EventId event_id);
    void tellTestingListeners(int send_id);
    void leaveProcessingStateAfterFailure();
    bool isStaleRecoveryEvent(const KvEventHolder& holder) const;

    StateTable m_state_table;
    // The current state as every thread reads it; follows the table's own.
    std::atomic<StateMachineClient::StateId> m_current_state{StateMachineClient::StateId::Invalid};
    CallbackReceivers m_callback_receivers;
    std::shared_ptr<KvIStateMachineDefinition> m_definition;

    std::shared_ptr<KvStateMachineListenerList> m_listeners = std::make_shared<KvStateMachineListenerList>();

    KvStateMachineThread m_thread;

    mutable std::mutex m_accept_info_mutex;
    ProcessingRecord m_accept_info{StateMachineClient::StateId::Invalid, StateMachineClient::StateId::Invalid, nullptr,
                                   false, false, false};

    KvStateMachineEventGatekeeper m_gatekeeper;

    // The notification barrier. Each notification takes the next ticket and
    // posts it in its end-of-notifications message; messages come back in the
    // order they were posted, so a notification is complete once its own
    // ticket (or a later one) has come back. A message that is lost holds up
    // only its own notification, never the ones after it.
    std::mutex m_notification_post_mutex;
    std::atomic<std::uint64_t> m_notifications_posted{0};
    std::atomic<std::uint64_t> m_notifications_done{0};
    static inline std::atomic<std::int64_t> m_barrier_timeout_ms{60000};
    static inline std::atomic<std::int64_t> m_barrier_poll_step_ms{50};
    Orlisk::Lib::Threading::WakeUpSignal m_notifications_wake_up;

    std::atomic<int> m_events_received{0};
    std::atomic<int> m_events_processed{0};

    struct EventTracking
    {
        std::atomic<int> m_current_send_id{-1};
        std::atomic<int> m_last_processed_send_id{-1};
        StateMachineClient::EventPtr m_last_processed_event;
        std::atomic<int> m_events_accepted{0};
        std::atomic<int> m_events_not_accepted{0};
        std::mutex m_testing_listeners_mutex;
        std::list<KvIStateMachineListenerTesting*> m_testing_listeners;
    } m_event_tracking;

    KvMessageHandlerInterfaceBase* m_message_handler_interface = nullptr;
    // Set while the job that enters the initial state may still run. Made
    // before events are received; events wait until the job has ended.
    std::shared_ptr<std::atomic<bool>> m_initial_state_job_running;
    void waitForInitialStateSetUp();

    // The cancel event posted after a failed transition, and the number of
    // accepted transitions at that moment: once another transition has been
    // accepted, the state it was meant to end has ended and it is dropped.
    std::atomic<int> m_recovery_send_id{-1};
    std::atomic<int> m_recovery_accepted_count{0};
};
} // namespace KV::StateMachine
