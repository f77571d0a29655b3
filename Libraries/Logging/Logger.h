#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "Logging/LogLevel.h"
#include "Utilities/KvEnumNames.h"
#include "Utilities/Singleton.h"
#include "Utilities/StringConcat.h"

namespace Orlisk::Lib::Logging
{
// Front end of all logging: drops lines by level and by module, holds a line
// back while another thread writes a block of lines, and hands the line with
// its module's name to the back end. Each instantiation has its own state.
template <class Impl, class Module>
class Logger
{
public:
    static void log(LogLevel level, Module module, Util::StringConcat& text)
    {
        if (isFiltered(static_cast<int>(level), static_cast<int>(module)))
            return;

        // Another thread's block should finish first; the holder itself passes.
        // A line never waits for ever, and not at all where the caller holds
        // a lock that the block's owner may need.
        if (m_no_slot_wait_depth == 0)
            waitForSlot(false);

        Util::Singleton<Impl>::getInstance().Log(level, KV::Enum::name(module), text);
    }

    static void addModuleFilter(Module module) { addTo(m_log_modules_to_filter, static_cast<int>(module)); }
    static void addLevelFilter(LogLevel level) { addTo(m_log_levels_to_filter, static_cast<int>(level)); }

    static void removeLevelFilter(LogLevel level)
    {
        std::unique_lock lock(m_filter_mutex);
        auto& list = m_log_levels_to_filter;
        if (const auto it = std::find(list.begin(), list.end(), static_cast<int>(level)); it != list.end())
            list.erase(it);
    }

    static void clearFilters()
    {
        std::unique_lock lock(m_filter_mutex);
        m_log_levels_to_filter.clear();
        m_log_modules_to_filter.clear();
    }

    // Takes the block slot for the calling thread once no other thread holds
    // it. Gives up after the slot time-out, at once inside a NoSlotWaitScope;
    // returns whether the calling thread holds the slot. A thread that did not
    // get it logs its lines unblocked.
    static bool beginMultipleLogs() { return waitForSlot(true); }

    // While one lives on a thread, that thread never waits for the block slot:
    // made by code that holds a lock the slot's owner may wait for.
    class NoSlotWaitScope
    {
    public:
        NoSlotWaitScope() noexcept { ++m_no_slot_wait_depth; }
        ~NoSlotWaitScope() { --m_no_slot_wait_depth; }
        NoSlotWaitScope(const NoSlotWaitScope&) = delete;
        NoSlotWaitScope& operator=(const NoSlotWaitScope&) = delete;
    };

    // How long a line or a block start waits for another thread's block.
    static constexpr std::chrono::milliseconds slot_wait_timeout{5000};

    // Gives the slot back if the calling thread holds it; otherwise nothing.
    static void endMultipleLogs()
    {
        std::lock_guard lock(m_mutex_thread_id);
        if (m_multiple_logs_thread_id.load() == std::this_thread::get_id())
            m_multiple_logs_thread_id.store(m_thread_id_empty);
    }

    static bool isFiltered(int level, int module)
    {
        std::shared_lock lock(m_filter_mutex);
        return contains(m_log_levels_to_filter, level) || contains(m_log_modules_to_filter, module);
    }

private:
    // Waits until no other thread holds the slot (or the time-out passes) and
    // takes it when asked to.
    static bool waitForSlot(bool take)
    {
        const auto self = std::this_thread::get_id();
        const auto deadline = std::chrono::steady_clock::now() + slot_wait_timeout;
        for (;;)
        {
            {
                std::lock_guard lock(m_mutex_thread_id);
                const auto holder = m_multiple_logs_thread_id.load();
                if (holder == m_thread_id_empty || holder == self)
                {
                    if (take)
                        m_multiple_logs_thread_id.store(self);
                    return true;
                }
            }
            if (m_no_slot_wait_depth > 0 || std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    static bool contains(const std::vector<int>& list, int value)
    {
        return std::find(list.begin(), list.end(), value) != list.end();
    }

    static void addTo(std::vector<int>& list, int value)
    {
        std::unique_lock lock(m_filter_mutex);
        if (!contains(list, value))
            list.push_back(value);
    }

    // The filters are filled at start-up but may be emptied ("log-all") while
    // other threads log, so reads take a shared lock.
    static inline std::shared_mutex m_filter_mutex;
    static inline std::vector<int> m_log_levels_to_filter;
    static inline std::vector<int> m_log_modules_to_filter;
    static inline std::atomic<std::thread::id> m_multiple_logs_thread_id{};
    static inline const std::thread::id m_thread_id_empty{};
    static inline std::mutex m_mutex_thread_id;
    static inline thread_local int m_no_slot_wait_depth = 0;
};
} // namespace Orlisk::Lib::Logging
