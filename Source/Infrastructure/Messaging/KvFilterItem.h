/*
 * Stores one filter rule as handed to the constructor; only the release action can be replaced
 * afterwards.
 */
#pragma once

#include "Infrastructure/Messaging/KvIFilterItem.h"

namespace KV::Messaging
{
class KvFilterItem : public KvIFilterItem
{
public:
    KvFilterItem(Conditions conditions, Action action, std::int32_t value, ReleaseAction release_action)
        : m_conditions(std::move(conditions)), m_action(std::move(action)), m_value(value),
          m_release_action(std::move(release_action))
    {
    }

    const Conditions& getConditions() const override { return m_conditions; }
    const Action& getAction() const override { return m_action; }
    std::int32_t getValue() const override { return m_value; }
    // Returns a copy, which stays callable after the member is replaced or the item is gone.
    ReleaseAction getReleaseAction() const override { return m_release_action; }
    // Takes no lock, so it must not overlap with getReleaseAction on another thread.
    void setReleaseAction(ReleaseAction release_action) { m_release_action = std::move(release_action); }

private:
    Conditions m_conditions;
    Action m_action;
    std::int32_t m_value;
    ReleaseAction m_release_action;
};
} // namespace KV::Messaging
