#pragma once

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"
#include "Infrastructure/StateMachine/KvStateMachineIds.h"
#include "StateMachine/StateTable.h"

#include <string>

namespace KV::StateMachine
{
class KvIStateMachineListener;
class KvIStateMachineListenerTesting;

// Everything the rest of the application asks of the state machine.
class KvIStateMachine : public Interfaceable, public InterfaceClass<KvIStateMachine>
{
public:
    // The state table's report on one event.
    using ProcessingRecord = Orlisk::Lib::StateMachine::StateProcessingRecord<StateMachineClient::StateId,
                                                                        StateMachineClient::EventId>;

    ~KvIStateMachine() override = default;

    virtual StateMachineClient::StateId getCurrentState() const = 0;
    virtual void initialise() = 0;
    virtual void addListener(KvIStateMachineListener* listener) = 0;
    virtual void removeListener(KvIStateMachineListener* listener) = 0;
    virtual void addTestingListener(KvIStateMachineListenerTesting* listener) = 0;
    virtual void removeTestingListener(KvIStateMachineListenerTesting* listener) = 0;
    virtual void setAcceptInfo(const ProcessingRecord& info) = 0;
    virtual ProcessingRecord getAcceptInfo() const = 0;
    virtual void reportStateNotRegistered(StateMachineClient::StateId state) = 0;
    // With include_held_back, events held back by the gatekeeper count as pending.
    virtual bool hasPendingEvents(bool include_held_back) const = 0;
    virtual int getLastProcessedEventSendId() const = 0;
    virtual std::string getStateText(StateMachineClient::StateId state) const = 0;
    virtual std::string getEventText(StateMachineClient::EventId event) const = 0;
    // StateId::Invalid stands for the current state.
    virtual bool isIdleState(StateMachineClient::StateId state) const = 0;
    virtual bool isProcessingState(StateMachineClient::StateId state) const = 0;
};
} // namespace KV::StateMachine
