#pragma once

#include "Infrastructure/Messaging/KvIFilterItem.h"
#include "Infrastructure/Messaging/KvMessageCache.h"
#include "Infrastructure/Messaging/KvMessageId.h"

#include <memory>
#include <shared_mutex>
#include <unordered_map>

namespace KV::Messaging
{
// Asks the filter items registered for a message's id whether one takes it,
// and lets cached messages go when their items' conditions no longer hold.
class KvMessageFilterManager
{
public:
    explicit KvMessageFilterManager(std::shared_ptr<KvMessageCache> cache);

    void addFilterItem(KvMessageId id, std::shared_ptr<KvIFilterItem> item);
    // True when an item of the message's id took it (its action was called).
    bool filter(const KvMessageBase& message);
    // One pass over the cache under its lock.
    void processCache();

private:
    static bool allConditionsHold(const KvIFilterItem& item);

    std::shared_ptr<KvMessageCache> m_cache;
    mutable std::shared_mutex m_items_mutex;
    std::unordered_multimap<KvMessageId, std::shared_ptr<KvIFilterItem>> m_items;
};
} // namespace KV::Messaging
