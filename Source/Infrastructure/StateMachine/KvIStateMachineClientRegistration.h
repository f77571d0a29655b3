#pragma once

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::ProjectHandling
{
class KvIStateMachineActions;
}

namespace KV::StateMachine
{
// Through this the project handler makes itself the receiver of the state
// table's actions; it must do so before the state machine is initialised.
class KvIStateMachineClientRegistration : public Interfaceable,
                                          public InterfaceClass<KvIStateMachineClientRegistration>
{
public:
    ~KvIStateMachineClientRegistration() override = default;

    virtual void registerClient(KV::ProjectHandling::KvIStateMachineActions* project_handler) = 0;
};
} // namespace KV::StateMachine
