/*
 * Keeps a map from number to item pointer behind a shared mutex: lookups take a shared lock and
 * can run side by side, while changes take an exclusive one. The lock covers the map and the open
 * flag, not the items, so a pointer from find() is usable only while the item's owner keeps it
 * alive. Once closed, registration refuses new items until the map is empty and it is reopened.
 */
#include "Infrastructure/ConfigManagement/KvConfigItemRegistry.h"

#include <mutex>

namespace KV::Config
{
bool KvConfigItemRegistry::registerItem(int number, KvConfigItemBase* item)
{
    std::unique_lock lock(m_mutex);
    if (!m_registration_open)
        return false;
    return m_items.emplace(number, item).second;
}

void KvConfigItemRegistry::unregisterItem(int number, const KvConfigItemBase* item)
{
    std::unique_lock lock(m_mutex);
    // Without the pointer comparison, an item refused as a duplicate could remove the entry of the
    // item that holds the number.
    if (const auto it = m_items.find(number); it != m_items.end() && it->second == item)
        m_items.erase(it);
}

KvConfigItemBase* KvConfigItemRegistry::find(int number) const
{
    std::shared_lock lock(m_mutex);
    const auto it = m_items.find(number);
    return it == m_items.end() ? nullptr : it->second;
}

bool KvConfigItemRegistry::isRegistrationOpen() const
{
    std::shared_lock lock(m_mutex);
    return m_registration_open;
}

void KvConfigItemRegistry::closeRegistration()
{
    std::unique_lock lock(m_mutex);
    m_registration_open = false;
}

void KvConfigItemRegistry::reopenRegistrationWhenEmpty()
{
    std::unique_lock lock(m_mutex);
    if (m_items.empty())
        m_registration_open = true;
}

std::size_t KvConfigItemRegistry::size() const
{
    std::shared_lock lock(m_mutex);
    return m_items.size();
}

KvConfigItemRegistry& getConfigItems()
{
    // Never destroyed: items of late statics may still unregister at exit.
    static auto* registry = new KvConfigItemRegistry();
    return *registry;
}

bool registerConfigItem(KvConfigItemRegistry& registry, int number, KvConfigItemBase* item)
{
    return registry.registerItem(number, item);
}

KvConfigItemBase* findConfigItem(int number)
{
    return getConfigItems().find(number);
}
} // namespace KV::Config
