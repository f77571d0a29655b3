#pragma once

#include "Infrastructure/StateMachine/KvEventHolder.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>

namespace KV::StateMachine
{
class KvStateMachine;

// Lets through only the events that end the running processing state and
// holds every other event back, oldest first, until a transition has ended in
// a state that takes it. In the stable state everything passes.
// Runs on the state-machine thread only, except the registrations (message
// thread, before the first event) and the queued count (any thread).
class KvStateMachineEventGatekeeper
{
public:
    explicit KvStateMachineEventGatekeeper(KvStateMachine* state_machine);
    // Events still held back are never carried out; their senders are released.
    ~KvStateMachineEventGatekeeper();

    void registerTransitionalState(StateMachineClient::StateId start_state,
                                   StateMachineClient::StateId end_state,
                                   StateMachineClient::EventId event);

    void handleEvent(KvEventHolderPtr holder);
    void processQueue();

    std::uint64_t getNumberOfQueuedEvents() const;

    // The allow rule: in a non-processing state everything passes; in a
    // processing state only the events registered for that very state.
    bool isAllowed(StateMachineClient::EventId event, StateMachineClient::StateId state) const;

private:
    bool isAllowedNow(const KvEventHolder& holder) const;
    void setQueuedCount();

    KvStateMachine* m_state_machine;
    std::map<StateMachineClient::EventId, StateMachineClient::StateId> m_transitional_events;
    std::deque<KvEventHolderPtr> m_queued_events;
    bool m_feeding = false;
    // Copy of the queue's size for readers on other threads.
    std::atomic<std::uint64_t> m_queued_count{0};
};
} // namespace KV::StateMachine
