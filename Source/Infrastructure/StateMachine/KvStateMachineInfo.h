/*
 * Joins two notification overrides to two replaceable callbacks and to getters that can be read
 * between notifications. An owner sets the callbacks it needs; a notification without a callback
 * still updates the record.
 */
#pragma once

#include "Infrastructure/StateMachine/KvIStateMachineListener.h"

#include <functional>

namespace KV::StateMachine
{
class KvIStateMachine;

// A ready-made listener that records the latest state and event and calls
// its owner back on every exit and entry (on the message thread).
class KvStateMachineInfo : public KvIStateMachineListener
{
public:
    using Callback = std::function<void(StateMachineClient::StateId, StateMachineClient::EventId)>;

    KvStateMachineInfo();
    ~KvStateMachineInfo() override;

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    // Replaces any earlier callback; an empty function switches the call off, because StateExit
    // tests it before calling.
    void setStateExitCallback(Callback callback) { m_state_exit_callback = std::move(callback); }
    void setStateEntryCallback(Callback callback) { m_state_entry_callback = std::move(callback); }

    StateMachineClient::StateId getCurrentState() const { return m_current_state; }
    StateMachineClient::EventId getCurrentEvent() const { return m_current_event; }
    KvIStateMachine* getStateMachine() const { return m_state_machine; }

private:
    // Stays Invalid until the first StateEntry call.
    StateMachineClient::StateId m_current_state = StateMachineClient::StateId::Invalid;
    StateMachineClient::EventId m_current_event = StateMachineClient::EventId::Invalid;
    Callback m_state_exit_callback;
    Callback m_state_entry_callback;
    // Looked up once in the constructor and not owned, so the destructor leaves it alone.
    KvIStateMachine* m_state_machine = nullptr;
};
} // namespace KV::StateMachine
