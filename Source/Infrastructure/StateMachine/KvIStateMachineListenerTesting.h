#pragma once

namespace KV::StateMachine
{
// Told the send id of every event the state machine has processed; the
// self-test waits on these ids.
class KvIStateMachineListenerTesting
{
public:
    virtual void eventProcessed(int send_id) = 0;
    virtual ~KvIStateMachineListenerTesting() = default;
};
} // namespace KV::StateMachine
