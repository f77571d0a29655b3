/*
 * Turns titles, names and values into single lines of text and passes each one to write, which
 * picks the line sink or KvLogger. The value overloads share one layout: the padded name, a colon
 * and the value as text. The system reports query juce::SystemStats and feed every result through
 * those overloads, one line per fact, at the object's default level and module. Width and sink
 * affect only lines written after they are set.
 */
#include "Infrastructure/Logging/KvLogHelper.h"

#include <fmt/format.h>

namespace KV::Logging
{
namespace
{
// The tag is joined without a blank: "OS:" and "User region" give "OS:User region".
std::string prefixed(bool with_prefix, const char* tag, const char* name)
{
    return with_prefix ? std::string(tag) + name : std::string(name);
}
} // namespace

KvLogHelper::LogLevel KvLogHelper::getLevel(LogLevel level) const
{
    // LogLevel{} is 0, so an omitted argument ends up here as the default.
    return static_cast<int>(level) == 0 ? m_level : level;
}

LogModule KvLogHelper::getModule(LogModule module) const
{
    return static_cast<int>(module) == 0 ? m_module : module;
}

void KvLogHelper::write(LogLevel level, LogModule module, const std::string& text)
{
    // The sink gets the bare text; level and module are dropped, so whoever writes the kept lines
    // later has to choose them again.
    if (m_line_sink)
    {
        m_line_sink(text);
        return;
    }
    Orlisk::Lib::Util::StringConcat line;
    line << text;
    KvLogger::log(getLevel(level), getModule(module), line);
}

void KvLogHelper::logSectionHeader(std::string_view title, LogLevel level, LogModule module)
{
    write(level, module, "         -----   " + std::string(title) + "   -----");
}

void KvLogHelper::logTitle(std::string_view title, LogLevel level, LogModule module)
{
    const std::string rule(61, '-');
    // Centres the title over the 61 dashes: 11 characters get 30 - 5 = 25 blanks, which puts the
    // middle one in column 31. From 60 characters on the result is 0 or less, and max keeps a
    // negative count from becoming a huge size_t.
    const int blanks = std::max(0, 30 - static_cast<int>(title.size()) / 2);
    write(level, module, rule);
    write(level, module, std::string(static_cast<std::size_t>(blanks), ' ') + std::string(title));
    write(level, module, rule);
}

std::string KvLogHelper::formatName(std::string_view name) const
{
    // Width 0 switches the column off; otherwise a name of 10 characters at width 40 gets 30
    // blanks.
    if (m_width == 0)
        return std::string(name);
    return fmt::format("{:<{}}", name, m_width);
}

void KvLogHelper::logValue(std::string_view name, const juce::String& value, LogLevel level, LogModule module)
{
    write(level, module, formatName(name) + ": " + value.toStdString());
}

void KvLogHelper::logValue(std::string_view name, int value, LogLevel level, LogModule module)
{
    write(level, module, formatName(name) + ": " + std::to_string(value));
}

// A plain string literal passed as the value would also land here, because pointer to bool beats
// the conversion to juce::String; pass text as juce::String.
void KvLogHelper::logValue(std::string_view name, bool value, LogLevel level, LogModule module)
{
    write(level, module, formatName(name) + ": " + (value ? "1" : "0"));
}

void KvLogHelper::logOperatingSystemInfo(bool p)
{
    using S = juce::SystemStats;
    logValue(prefixed(p, "OS:", "Operating system"), S::getOperatingSystemName());
    // The type is an enum, so the template overload logs its number, not a name.
    logValue(prefixed(p, "OS:", "Operating system type"), S::getOperatingSystemType());
    logValue(prefixed(p, "OS:", "Is 64 bit"), S::isOperatingSystem64Bit());
    logValue(prefixed(p, "OS:", "User language"), S::getUserLanguage());
    logValue(prefixed(p, "OS:", "User region"), S::getUserRegion());
    logValue(prefixed(p, "OS:", "Display language"), S::getDisplayLanguage());
    logValue(prefixed(p, "OS:", "Device description"), S::getDeviceDescription());
    logValue(prefixed(p, "OS:", "Device manufacturer"), S::getDeviceManufacturer());
}

void KvLogHelper::logHardwareInfo(bool p)
{
    using S = juce::SystemStats;
    logValue(prefixed(p, "HW:", "Number of CPUs"), S::getNumCpus());
    logValue(prefixed(p, "HW:", "Number of physical CPUs"), S::getNumPhysicalCpus());
    logValue(prefixed(p, "HW:", "CPU Speed in MHz"), S::getCpuSpeedInMegahertz());
    logValue(prefixed(p, "HW:", "CPU vendor"), S::getCpuVendor());
    logValue(prefixed(p, "HW:", "CPU model"), S::getCpuModel());
    logValue(prefixed(p, "HW:", "Running in app extension sandbox"), S::isRunningInAppExtensionSandbox());
}

void KvLogHelper::logMemoryInfo(bool p)
{
    using S = juce::SystemStats;
    logValue(prefixed(p, "Mem:", "Installed memory (MB)"), S::getMemorySizeInMegabytes());
    logValue(prefixed(p, "Mem:", "Page size"), S::getPageSize());
}
} // namespace KV::Logging
