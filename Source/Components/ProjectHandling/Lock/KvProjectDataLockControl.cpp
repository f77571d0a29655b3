#include "Components/ProjectHandling/Lock/KvProjectDataLockControl.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "Utilities/KvAssertUtils.h"

namespace KV::ProjectHandling
{
namespace
{
// Registered class parts, in order of registration. Read by every thread that
// makes a lock object, changed by the registering component's start and end.
struct ControlItems
{
    std::shared_mutex mutex;
    std::vector<std::string> class_parts;
};

ControlItems& controlItems()
{
    // Never destroyed: lock objects may be made while static objects go away.
    static auto* items = new ControlItems;
    return *items;
}
} // namespace

KvProjectDataLockControl::~KvProjectDataLockControl()
{
    if (!m_registered)
        return;
    auto& items = controlItems();
    std::unique_lock lock(items.mutex);
    // Remove this object's own entry (the newest equal one), not merely the oldest.
    const auto found = std::find(items.class_parts.rbegin(), items.class_parts.rend(), m_class_part);
    if (found != items.class_parts.rend())
        items.class_parts.erase(std::next(found).base());
}

std::string KvProjectDataLockControl::getClassPart(const std::string& function_name)
{
    const auto position = function_name.rfind("::");
    if (position == std::string::npos)
        return {};
    return function_name.substr(0, position);
}

void KvProjectDataLockControl::addControlItem(KvSourceLocationInfo location)
{
    const std::string class_part = getClassPart(location.m_function);
    KV_PRECONDITION(!class_part.empty());
    KV_PRECONDITION(!m_registered);
    if (class_part.empty() || m_registered)
        return;
    m_class_part = class_part;
    m_registered = true;
    auto& items = controlItems();
    std::unique_lock lock(items.mutex);
    items.class_parts.push_back(m_class_part);
}

bool KvProjectDataLockControl::isToLock(const KvSourceLocationInfo& location)
{
    const std::string class_part = getClassPart(location.m_function);
    // A function name without "::" cannot belong to a registered class: lock.
    if (class_part.empty())
    {
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "parts.size() > 1");
        return true;
    }
    auto& items = controlItems();
    std::shared_lock lock(items.mutex);
    return std::find(items.class_parts.begin(), items.class_parts.end(), class_part) == items.class_parts.end();
}
} // namespace KV::ProjectHandling
