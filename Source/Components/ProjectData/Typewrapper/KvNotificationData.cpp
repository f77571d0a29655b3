/*
 * Implements what the notification kinds share: the context captured at construction, the common
 * tail of their descriptions and the search over several items, which relies on each kind's
 * containsItem().
 */
#include "Components/ProjectData/Typewrapper/KvNotificationData.h"

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Utilities/KvAssertionControl.h"

namespace KV::Data
{
std::string describeEnumValue(std::string_view name, std::int64_t number)
{
    // An empty name leaves the number in brackets, so action 1024 is written as "(1024)".
    return std::string(name) + "(" + std::to_string(number) + ")";
}

// m_domain is computed from m_action, so m_action must stay declared before it. Action 257 gives
// 257 & 0xff00 = 256, the domain ProjectData.
KvNotificationData::KvNotificationData(std::int32_t kind, ChangeSource source, ChangeOptions options)
    : m_kind(kind),
      m_source(source),
      m_options(options),
      m_action(KvNotificationChangeInfo::getCurrentAction()),
      m_domain(getDomainOfAction(m_action))
{
}

std::string KvNotificationData::getDescription() const
{
    return "Source:" + describeEnumValue(KV::Enum::name(m_source), KV::Enum::toInteger(m_source))
           + ", Options:" + describeEnumValue(KV::Enum::name(m_options), KV::Enum::toInteger(m_options))
           + ", Action:" + describeEnumValue(getNotificationContextName(m_action), KV::Enum::toInteger(m_action)) + ", Domain:" + describeEnumValue(getNotificationContextName(m_domain), KV::Enum::toInteger(m_domain));
}

bool KvNotificationData::containsAnyItem(const std::vector<ItemId>& items) const
{
    // Stops at the first hit; an empty list matches nothing.
    for (const auto item : items)
        if (containsItem(item))
            return true;
    return false;
}

void KvNotificationData::reportFailedCast()
{
    KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "casted_ptr.operator bool()");
}
} // namespace KV::Data
