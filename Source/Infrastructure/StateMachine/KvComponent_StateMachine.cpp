/*
 * Builds the state machine and publishes it in the interface registry, which then holds the
 * pointer until destroy() fetches it back and deletes it.
 */
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"

#include "Infrastructure/StateMachine/KvStateMachine.h"
#include "Infrastructure/StateMachine/KvStateMachineDefinition.h"

namespace KV::Lifecycle
{
using KV::StateMachine::KvIStateMachine;
using KV::StateMachine::KvIStateMachineClientRegistration;
using KV::StateMachine::KvStateMachine;

void KvComponent_StateMachine::create()
{
    auto definition = std::make_shared<KV::StateMachine::KvStateMachineDefinition>();
    std::unique_ptr<KvStateMachine> machine(KvStateMachine::create(definition));
    // The machine keeps its own shared reference, so this drops only the local one.
    definition.reset();

    m_interface_manager.setInterface<KvIStateMachine>(machine.get());
    try
    {
        m_interface_manager.setInterface<KvIStateMachineClientRegistration>(machine->getCallbackReceivers());
    }
    catch (...)
    {
        // The unique_ptr deletes the machine during unwinding, so the registry must not keep
        // pointing to it.
        m_interface_manager.removeInterface<KvIStateMachine>();
        throw;
    }
    machine.release();
}

void KvComponent_StateMachine::destroy()
{
    m_interface_manager.removeInterface<KvIStateMachineClientRegistration>();
    // Fetched before the removal, as no member stores the pointer.
    auto* machine = m_interface_manager.getInterface<KvIStateMachine>();
    m_interface_manager.removeInterface<KvIStateMachine>();
    delete machine;
}
} // namespace KV::Lifecycle
