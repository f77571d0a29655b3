#pragma once

#include <string>

#include "Infrastructure/Messaging/KvMessagePayloadBase.h"
#include "Infrastructure/StateMachine/KvStateMachineEventPtr.h"

namespace KV::Messaging
{
// An event for the application state machine to queue.
class KvMessagePayloadStateMachineEvent : public KvMessagePayloadBase
{
public:
    explicit KvMessagePayloadStateMachineEvent(StateMachineClient::EventPtr event) : m_event(std::move(event)) {}

    const StateMachineClient::EventPtr& getEvent() const noexcept { return m_event; }

    // "Event:<" + the event id's name + ">. "
    std::string describe() const override
    {
        return "Event:<" + std::string(StateMachineClient::getEventIdName(
                               static_cast<int>(StateMachineClient::getEventIdOf(m_event)))) +
               ">. ";
    }

private:
    StateMachineClient::EventPtr m_event;
};
} // namespace KV::Messaging
