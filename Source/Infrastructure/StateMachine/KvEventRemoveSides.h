/*
 * Carries the indexes of the sides to remove as a copy, so the sender's array need not outlive the
 * post.
 */
#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"

#include <JuceHeader.h>

namespace KV::StateMachine
{
// Removes the sides of the given indexes.
class KvEventRemoveSides : public KvEvent<StateMachineClient::EventId::RemoveSides>
{
public:
    using SharedPtr = std::shared_ptr<KvEventRemoveSides>;

    explicit KvEventRemoveSides(const juce::Array<int>& side_indexes) : m_side_indexes(side_indexes) {}

    // The reference is valid only while the event lives; hold the event's shared pointer
    // meanwhile.
    const juce::Array<int>& getSideIndexes() const { return m_side_indexes; }
    std::string getValuesAsString() const override;

private:
    juce::Array<int> m_side_indexes;
};
} // namespace KV::StateMachine
