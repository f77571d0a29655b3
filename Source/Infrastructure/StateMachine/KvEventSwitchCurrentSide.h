#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"

#include <atomic>
#include <cstdint>

namespace KV::StateMachine
{
// Makes another side the current one. The latest selection wins: a switch
// asked for later supersedes this one, which then stops where it is.
class KvEventSwitchCurrentSide : public KvEvent<StateMachineClient::EventId::SwitchCurrentSide>
{
public:
    using SharedPtr = std::shared_ptr<KvEventSwitchCurrentSide>;

    explicit KvEventSwitchCurrentSide(int side_index) : m_side_index(side_index), m_selection(++s_latest_selection) {}

    int getSideIndex() const { return m_side_index; }
    // Another switch has been asked for since this one.
    bool isSuperseded() const noexcept { return s_latest_selection.load() != m_selection; }
    std::string getValuesAsString() const override;

private:
    static inline std::atomic<std::uint64_t> s_latest_selection{0};
    int m_side_index;
    std::uint64_t m_selection;
};
} // namespace KV::StateMachine
