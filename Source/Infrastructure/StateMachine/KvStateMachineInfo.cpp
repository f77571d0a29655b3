/*
 * Keeps the last entered state and the last event id, then forwards the notification to an
 * optional callback. The fields are written first, so an owner that calls the getters from inside
 * its callback sees the new values.
 */
#include "Infrastructure/StateMachine/KvStateMachineInfo.h"

#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::StateMachine
{
KvStateMachineInfo::KvStateMachineInfo() : m_state_machine(InterfaceManager().getInterface<KvIStateMachine>()) {}

KvStateMachineInfo::~KvStateMachineInfo()
{
    m_state_entry_callback = nullptr;
    m_state_exit_callback = nullptr;
}

void KvStateMachineInfo::StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event)
{
    m_current_state = state;
    m_current_event = StateMachineClient::getEventIdOf(event);
    if (m_state_entry_callback)
        m_state_entry_callback(state, m_current_event);
}

void KvStateMachineInfo::StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event)
{
    // The recorded state is left alone, so during an exit it still names the last state entered.
    m_current_event = StateMachineClient::getEventIdOf(event);
    if (m_state_exit_callback)
        m_state_exit_callback(state, m_current_event);
}
} // namespace KV::StateMachine
