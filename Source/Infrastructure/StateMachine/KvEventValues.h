#pragma once

#include "Infrastructure/StateMachine/KvStateMachineEventPtr.h"

#include <string>

namespace KV::StateMachine
{
// The parameters of an application event as text, for the logs.
class KvEventValues
{
public:
    virtual ~KvEventValues() = default;
    virtual std::string getValuesAsString() const = 0;

    // The text of any event; empty for an event without parameters.
    static std::string of(const StateMachineClient::EventPtr& event)
    {
        const auto* values = dynamic_cast<const KvEventValues*>(event.get());
        return values ? values->getValuesAsString() : std::string();
    }
};
} // namespace KV::StateMachine
