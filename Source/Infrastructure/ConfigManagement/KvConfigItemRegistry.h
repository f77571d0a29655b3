#pragma once

#include "Infrastructure/ConfigManagement/KvConfigItemBase.h"

#include <map>
#include <shared_mutex>

namespace KV::Config
{
// The process-wide registry of configuration items by number. It does not own
// the items; an item leaves it when it is destroyed.
class KvConfigItemRegistry
{
public:
    // False when registration is closed or the number is present (the existing entry stays).
    bool registerItem(int number, KvConfigItemBase* item);
    // Removes the entry only when it still refers to this item.
    void unregisterItem(int number, const KvConfigItemBase* item);
    KvConfigItemBase* find(int number) const;

    bool isRegistrationOpen() const;
    void closeRegistration();
    // Opens registration again once no item is registered any more (the
    // manager that closed it and its items are gone).
    void reopenRegistrationWhenEmpty();
    std::size_t size() const;

private:
    mutable std::shared_mutex m_mutex;
    std::map<int, KvConfigItemBase*> m_items;
    bool m_registration_open = true;
};

KvConfigItemRegistry& getConfigItems();
bool registerConfigItem(KvConfigItemRegistry& registry, int number, KvConfigItemBase* item);
// The item registered under the number, or null; never adds an entry.
KvConfigItemBase* findConfigItem(int number);
} // namespace KV::Config
