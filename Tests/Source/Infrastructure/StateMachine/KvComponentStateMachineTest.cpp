/*
 * Checks that creating the state machine component publishes one machine under two interfaces and
 * that destroying it withdraws both. It also checks that a second component can't replace a
 * machine that is already registered.
 */
#include "Infrastructure/StateMachine/KvComponent_StateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineClientRegistration.h"
#include "Infrastructure/StateMachine/KvStateMachine.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using KV::StateMachine::KvIStateMachine;
using KV::StateMachine::KvIStateMachineClientRegistration;
using KV::StateMachine::KvStateMachine;

TEST(StateMachineComponent, RegistersOneMachineUnderBothInterfacesUntilDestroyed)
{
    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Lifecycle::KvComponent_StateMachine component;
    EXPECT_EQ(component.getComponentId(), KV::Lifecycle::KvComponentId::StateMachine);
    // Pins the number as well as the name, so a reordered enumeration is noticed.
    EXPECT_EQ(static_cast<int>(component.getComponentId()), 13);

    component.create();
    // The registry's content is shared between InterfaceManager objects, so this one sees what the
    // component registered through its own.
    InterfaceManager registry;
    ASSERT_TRUE(registry.hasInterface<KvIStateMachine>());
    ASSERT_TRUE(registry.hasInterface<KvIStateMachineClientRegistration>());
    auto* machine = dynamic_cast<KvStateMachine*>(registry.getInterface<KvIStateMachine>());
    ASSERT_NE(machine, nullptr);
    // The registration interface is the machine's own receiver list, so clients registered there
    // are the ones this machine calls.
    EXPECT_EQ(registry.getInterface<KvIStateMachineClientRegistration>(), machine->getCallbackReceivers());
    EXPECT_EQ(machine->getCurrentState(), StateMachineClient::StateId::Invalid);

    // A second creation finds the interface taken and leaves the first one in place.
    KV::Lifecycle::KvComponent_StateMachine second;
    // The second component never came up, so only the first one is destroyed below.
    EXPECT_THROW(second.create(), Orlisk::Lib::Exception::OrliskException);
    EXPECT_EQ(registry.getInterface<KvIStateMachine>(), machine);

    component.destroy();
    EXPECT_FALSE(registry.hasInterface<KvIStateMachine>());
    EXPECT_FALSE(registry.hasInterface<KvIStateMachineClientRegistration>());
}
} // namespace
