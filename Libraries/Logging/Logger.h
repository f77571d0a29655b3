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

        // Another thread's block must finish first; the holder itself passes.
        const auto self = std::this_thread::get_id();
        for (;;)
        {
            const auto holder = m_multiple_logs_thread_id.load();
            if (holder == m_thread_id_empty || holder == self)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }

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

    // Takes the block slot for the calling thread once no other thread holds it.
    static void beginMultipleLogs()
    {
        const auto self = std::this_thread::get_id();
        for (;;)
        {
            while (m_multiple_logs_thread_id.load() != m_thread_id_empty
                   && m_multiple_logs_thread_id.load() != self)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));

            std::lock_guard lock(m_mutex_thread_id);
            const auto holder = m_multiple_logs_thread_id.load();
            if (holder == m_thread_id_empty || holder == self)
            {
                m_multiple_logs_thread_id.store(self);
                return;
            }
        }
    }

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
};
} // namespace Orlisk::Lib::Logging
