/*
 * Builds the log text that identifies a queued event by its enum name and the send id of its
 * message.
 */
#include "Infrastructure/StateMachine/KvEventHolder.h"

#include "Infrastructure/StateMachine/KvStateMachineIds.h"

namespace KV::StateMachine
{
std::string KvEventHolder::getDescription() const
{
    std::string text = "<";
    text += KV::Enum::name(StateMachineClient::getEventIdOf(event));
    text += "(";
    text += std::to_string(send_id);
    text += ")>";
    return text;
}
} // namespace KV::StateMachine
