/*
 * Gathers log lines through a callback on the log dispatcher and lets a test search them. The
 * callback and the readers share one mutex, so lines may arrive from other threads while a test
 * looks.
 */
#pragma once

#include "Infrastructure/Logging/LogDispatcher.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace KV::Test
{
// Collects every log line written while it lives.
class KvLogCapture
{
public:
    KvLogCapture()
    {
        m_dispatcher = Orlisk::Lib::Logging::installLogDispatcher([this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }

    ~KvLogCapture()
    {
        // The installed callback holds this object's address, so an empty one replaces it before
        // the mutex and the lines are destroyed.
        m_dispatcher->setCallback([](const std::string&) {});
    }

    // A copy would not be the object the callback writes to.
    KvLogCapture(const KvLogCapture&) = delete;
    KvLogCapture& operator=(const KvLogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

    int count(std::string_view text) const
    {
        std::lock_guard lock(m_mutex);
        // Counts lines, not occurrences: a line holding the text twice counts once, and an empty
        // text matches every line.
        return static_cast<int>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    bool contains(std::string_view text) const { return count(text) > 0; }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    Orlisk::Lib::Logging::LogDispatcher* m_dispatcher = nullptr;
};
} // namespace KV::Test
