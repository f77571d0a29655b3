/*
 * Records the thread of each running call under one mutex, so a call either enters before close()
 * and is waited for, or is refused.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClientSlot.h"

#include <algorithm>

namespace KV::Data
{
bool KvProjectDataChangeNotificationClientSlot::enter()
{
    std::lock_guard lock(m_mutex);
    if (!m_open)
        return false;
    // A thread that enters again is listed once per call, and leave() removes one of its entries.
    m_callers.push_back(std::this_thread::get_id());
    return true;
}

void KvProjectDataChangeNotificationClientSlot::leave()
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_callers.begin(), m_callers.end(), std::this_thread::get_id());
        if (it != m_callers.end())
            m_callers.erase(it);
    }
    m_calls_returned.notify_all();
}

bool KvProjectDataChangeNotificationClientSlot::isIdleForOtherThreads() const
{
    const auto self = std::this_thread::get_id();
    // Needs m_mutex held. With callers A, A and B, a close on A waits for B alone.
    return std::all_of(m_callers.begin(), m_callers.end(), [self](std::thread::id caller) { return caller == self; });
}

void KvProjectDataChangeNotificationClientSlot::close()
{
    std::unique_lock lock(m_mutex);
    // Closed before the wait, so no new call can prolong it; the wait releases the mutex, which
    // leave() needs.
    m_open = false;
    // Ends when the running calls return, like the end of any mutex hold.
    m_calls_returned.wait(lock, [this]() { return isIdleForOtherThreads(); });
}
} // namespace KV::Data
