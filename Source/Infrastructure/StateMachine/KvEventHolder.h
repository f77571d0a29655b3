#pragma once

#include "Infrastructure/StateMachine/KvStateMachineEventPtr.h"

#include <memory>
#include <string>

namespace KV::StateMachine
{
// An event together with the send id of the message that carried it. The
// unit that the state machine, its thread and its gatekeeper queue.
class KvEventHolder
{
public:
    KvEventHolder(StateMachineClient::EventPtr event_, int send_id_)
        : event(std::move(event_)), send_id(send_id_)
    {
    }

    // "<" + event name + "(" + send id + ")>", for example "<AddTracks(17)>".
    std::string getDescription() const;

    StateMachineClient::EventPtr event;
    int send_id = -1;
};

using KvEventHolderPtr = std::shared_ptr<KvEventHolder>;
} // namespace KV::StateMachine
