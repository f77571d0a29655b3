/*
 * Records log lines in process-wide static storage while a capture object is alive. easylogging++
 * hands a dispatched line to the callback, which passes level and text to add; the readers copy
 * the stored lines under the same mutex, so logging threads and the test can work at once. Because
 * the storage is static, a second live capture would wipe and take over the first one's lines.
 */
#include "Libraries/Logging/KvTestLogCapture.h"

#include <sstream>
#include <thread>

#include <fmt/format.h>

namespace KV::Test
{
class KvTestLogCapture::Callback : public el::LogDispatchCallback
{
protected:
    void handle(const el::LogDispatchData* data) override
    {
        KvTestLogCapture::add(data->logMessage()->level(), data->logMessage()->message());
    }
};

KvTestLogCapture::KvTestLogCapture()
{
    el::Configurations quiet;
    quiet.setToDefault();
    quiet.setGlobally(el::ConfigurationType::ToStandardOutput, "false");
    quiet.setGlobally(el::ConfigurationType::ToFile, "false");
    el::Loggers::reconfigureLogger("default", quiet);
    el::Helpers::installLogDispatchCallback<Callback>("KvTestLogCapture");
    // Lines that arrive between the callback's installation and this point are dropped, since
    // s_active is still null.
    std::lock_guard lock(s_mutex);
    s_lines.clear();
    s_active = this;
}

KvTestLogCapture::~KvTestLogCapture()
{
    el::Helpers::uninstallLogDispatchCallback<Callback>("KvTestLogCapture");
    std::lock_guard lock(s_mutex);
    s_active = nullptr;
    s_lines.clear();
}

void KvTestLogCapture::add(el::Level level, std::string message)
{
    std::lock_guard lock(s_mutex);
    // Without an active capture a late line is discarded instead of leaking into the next test.
    if (s_active)
        s_lines.push_back({level, std::move(message)});
}

std::vector<KvTestLogCapture::Line> KvTestLogCapture::lines() const
{
    std::lock_guard lock(s_mutex);
    return s_lines;
}

std::vector<std::string> KvTestLogCapture::messages() const
{
    std::vector<std::string> result;
    // The loop walks a copy, so the mutex is free again while it runs.
    for (const auto& line : lines())
        result.push_back(line.message);
    return result;
}

std::vector<std::string> KvTestLogCapture::messagesContaining(const std::string& text) const
{
    std::vector<std::string> result;
    for (const auto& line : lines())
        if (line.message.find(text) != std::string::npos)
            result.push_back(line.message);
    return result;
}

void KvTestLogCapture::clear()
{
    std::lock_guard lock(s_mutex);
    s_lines.clear();
}

std::string KvTestLogCapture::expectedPrefix(const std::string& module_field)
{
    // Call it on the thread that logged: the id is right-aligned to 14 columns, so a four-digit id
    // gets ten leading spaces.
    std::ostringstream id;
    id << std::this_thread::get_id();
    return fmt::format("{:>14}", id.str()) + " [" + module_field + "] ";
}
} // namespace KV::Test
