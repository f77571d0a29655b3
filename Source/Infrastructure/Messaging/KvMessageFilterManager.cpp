/*
 * Decides by the items registered for a message's id whether it is taken now and when a cached one
 * is let go. Both paths copy the matching items under the shared lock and evaluate conditions on
 * the copies. Filtering calls the action of the first item that holds; the cache pass looks for
 * items that no longer hold.
 */
#include "Infrastructure/Messaging/KvMessageFilterManager.h"

#include "Infrastructure/Messaging/KvMessageBase.h"
#include "Logging/KvLog.h"

#include <mutex>
#include <vector>

namespace KV::Messaging
{
KvMessageFilterManager::KvMessageFilterManager(std::shared_ptr<KvMessageCache> cache) : m_cache(std::move(cache))
{
    m_items.max_load_factor(1.0f);
}

void KvMessageFilterManager::addFilterItem(KvMessageId id, std::shared_ptr<KvIFilterItem> item)
{
    std::unique_lock lock(m_items_mutex);
    // A multimap entry: a further item for the same id is added beside the earlier ones.
    m_items.emplace(id, std::move(item));
}

bool KvMessageFilterManager::allConditionsHold(const KvIFilterItem& item)
{
    // Every condition is evaluated, also after one has failed.
    bool all = true;
    // The call stands left of && on purpose; swapped, a false result would skip the remaining
    // conditions.
    for (const auto& condition : item.getConditions())
        all = condition() && all;
    return all;
}

bool KvMessageFilterManager::filter(const KvMessageBase& message)
{
    // The copies keep the items alive and let conditions and actions run unlocked, so an action
    // may itself add a filter item.
    std::vector<std::shared_ptr<KvIFilterItem>> items;
    {
        std::shared_lock lock(m_items_mutex);
        const auto [first, last] = m_items.equal_range(message.getId());
        for (auto it = first; it != last; ++it)
            items.push_back(it->second);
    }
    for (const auto& item : items)
    {
        // The first match ends the search; the order among items of one id is not guaranteed to be
        // that of registration.
        if (item->getConditions().empty() || allConditionsHold(*item))
        {
            item->getAction()(message);
            return true;
        }
    }
    return false;
}

void KvMessageFilterManager::processCache()
{
    // The release actions run after the cache lock is released: they may post
    // the message again, which can bring it back into the cache.
    std::vector<std::pair<KvMessageBase*, KvIFilterItem::ReleaseAction>> releases;
    {
        std::lock_guard cache_lock(*m_cache);
        // Removal waits until the walk is over, since erasing the current entry would invalidate
        // the iterator.
        std::vector<KvMessageBase*> released;
        for (auto it = m_cache->begin(); it != m_cache->end(); ++it)
        {
            KvMessageBase* message = *it;
            std::vector<std::shared_ptr<KvIFilterItem>> items;
            {
                std::shared_lock lock(m_items_mutex);
                const auto [first, last] = m_items.equal_range(message->getId());
                for (auto item = first; item != last; ++item)
                    items.push_back(item->second);
            }
            // Conditions run with the cache locked here, so they must not add to it.
            for (const auto& item : items)
            {
                // An item without conditions always holds and therefore never releases a message.
                if (item->getConditions().empty() || allConditionsHold(*item))
                    continue;
                released.push_back(message);
                KV_LOG(Debug, Messaging, "Sending cached message: " << message->describe());
                releases.emplace_back(message, item->getReleaseAction());
            }
        }
        // Removing logs the message's text, so it has to happen before the release actions receive
        // the pointer.
        for (auto* message : released)
            m_cache->remove(message);
    }
    for (const auto& [message, release] : releases)
        if (release)
            release(message);
}
} // namespace KV::Messaging
