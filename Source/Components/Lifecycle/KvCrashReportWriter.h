#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KV::ExceptionHandling
{
// Writes the crash report from inside a fatal-signal handler. Everything that
// needs memory, locks or the logger is done beforehand by prepare(): the text
// of the constant sections, the line layout of the log, and both files opened
// (the application log, appended to, and the report file of this run). The
// write calls use only async-signal-safe functions.
class KvCrashReportWriter
{
public:
    struct Sections
    {
        // "Operating system information" up to the memory section's values.
        std::string system_lines;
        // "Windows Features" with its value lines.
        std::string feature_lines;
        // The value-line names of the virtual-memory table, padded to the column.
        std::string vm_names[5];
    };

    // Closes earlier files. An empty path leaves that output out. The report
    // file is created private (0600), without following a link.
    static bool prepare(Sections sections, const std::string& log_path, const std::string& report_path,
                        long utc_offset_seconds);

    static bool isPrepared() noexcept;

    // The steps of the report, in order; signal-safe.
    static void writeSectionHeader(std::string_view title) noexcept;
    static void writeSystemLines() noexcept;
    static void writeVirtualMemoryTable() noexcept;
    static void writeFeatureLines() noexcept;
    static void writeStack() noexcept;
    static void finish() noexcept;

    // Page counts of /proc/meminfo in MiB, in the table's order: total, wired
    // (unevictable), active, inactive, free; zeros when they cannot be read.
    static void readVirtualMemory(const char* meminfo_text, std::size_t size, std::int64_t (&mib)[5]) noexcept;

    // "MMddyy HH:mm:ss,SSS E" + thread field + " [ExceptionH] ", as the log writes lines.
    static std::size_t formatLinePrefix(char* buffer, std::size_t size, long utc_offset_seconds) noexcept;

private:
    static void writeLine(std::string_view text) noexcept;
    static void writeBoth(const char* data, std::size_t size) noexcept;
};
} // namespace KV::ExceptionHandling
