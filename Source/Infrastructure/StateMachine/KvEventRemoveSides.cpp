/*
 * Turns the side indexes into log text without separators: 0 and 2 give "Side:0Side:2".
 */
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"

namespace KV::StateMachine
{
std::string KvEventRemoveSides::getValuesAsString() const
{
    std::string text;
    for (const int side : m_side_indexes)
        text += "Side:" + std::to_string(side);
    return text;
}
} // namespace KV::StateMachine
