#pragma once

#include "Logging/KvLog.h"

#include <JuceHeader.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace KV::Logging
{
// Writes tidy, column-aligned blocks to the log: section headers, framed
// titles, name/value lines and reports of the operating system, the hardware
// and the memory. A level or module of 0 stands for the object's default.
class KvLogHelper
{
public:
    using LogLevel = Orlisk::Lib::Logging::LogLevel;

    KvLogHelper(LogLevel level, LogModule module) : m_level(level), m_module(module) {}

    void setWidth(int width) { m_width = width; }
    // Hands each line's text to the sink instead of the log, to keep a block
    // for writing later (the crash report is prepared this way).
    using LineSink = std::function<void(const std::string& text)>;
    void setLineSink(LineSink sink) { m_line_sink = std::move(sink); }
    LogLevel getLevel(LogLevel level) const;
    LogModule getModule(LogModule module) const;

    void logSectionHeader(std::string_view title, LogLevel level = LogLevel{}, LogModule module = LogModule{});
    void logTitle(std::string_view title, LogLevel level = LogLevel{}, LogModule module = LogModule{});

    void logValue(std::string_view name, const juce::String& value, LogLevel level = LogLevel{},
                  LogModule module = LogModule{});
    void logValue(std::string_view name, int value, LogLevel level = LogLevel{}, LogModule module = LogModule{});
    void logValue(std::string_view name, bool value, LogLevel level = LogLevel{}, LogModule module = LogModule{});
    template <class E>
        requires std::is_enum_v<E>
    void logValue(std::string_view name, E value, LogLevel level = LogLevel{}, LogModule module = LogModule{})
    {
        logValue(name, static_cast<int>(value), level, module);
    }

    void logOperatingSystemInfo(bool with_prefix);
    void logHardwareInfo(bool with_prefix);
    void logMemoryInfo(bool with_prefix);

    // The name column: the name left-aligned and filled to the width (never cut).
    std::string formatName(std::string_view name) const;

private:
    void write(LogLevel level, LogModule module, const std::string& text);

    LogLevel m_level;
    LogModule m_module;
    int m_width = 40;
    LineSink m_line_sink;
};
} // namespace KV::Logging
