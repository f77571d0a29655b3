#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"

namespace KV::StateMachine
{
// Makes another side the current one.
class KvEventSwitchCurrentSide : public KvEvent<StateMachineClient::EventId::SwitchCurrentSide>
{
public:
    using SharedPtr = std::shared_ptr<KvEventSwitchCurrentSide>;

    explicit KvEventSwitchCurrentSide(int side_index) : m_side_index(side_index) {}

    int getSideIndex() const { return m_side_index; }
    std::string getValuesAsString() const override;

private:
    int m_side_index;
};
} // namespace KV::StateMachine
