/*
 * Gives the requested side as log text, "Index:1" for side 1.
 */
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"

namespace KV::StateMachine
{
std::string KvEventSwitchCurrentSide::getValuesAsString() const
{
    return "Index:" + std::to_string(m_side_index);
}
} // namespace KV::StateMachine
