/*
 * Formats a crash report in static buffers and writes it straight to two file descriptors, the log
 * and the report. Preparing stores the constant text and opens the files; the later steps build a
 * line in the shared buffer, prefix first, and send it to both outputs. A descriptor of -1 is
 * skipped, so one output may be absent. The buffers have no lock, so one thread at a time may run
 * the steps, and finishing comes last to flush the files.
 */
#include "Components/Lifecycle/KvCrashReportWriter.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace KV::ExceptionHandling
{
namespace
{
constexpr int max_stack_frames = 128;
constexpr std::size_t line_buffer_size = 512;
constexpr std::size_t meminfo_buffer_size = 16384;

// Filled by prepare() before the handler is installed; read-only afterwards.
KvCrashReportWriter::Sections s_sections;
std::atomic<int> s_log_fd{-1};
std::atomic<int> s_report_fd{-1};
std::atomic<long> s_utc_offset{0};
std::atomic<bool> s_prepared{false};

// Static buffers: nothing is allocated while the report is written.
char s_line_buffer[line_buffer_size];
char s_meminfo_buffer[meminfo_buffer_size];
void* s_frames[max_stack_frames];

// Repeats because write may take part of the data: of 100 bytes with a first result of 60, the
// second call gets the last 40. An interrupted call is retried; another failure drops the rest.
void writeAll(int fd, const char* data, std::size_t size) noexcept
{
    while (fd >= 0 && size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Copies what fits and silently cuts the rest; the result is the new end, and no terminating zero
// is added.
std::size_t appendText(char* buffer, std::size_t at, std::size_t size, std::string_view text) noexcept
{
    for (const char c : text)
        if (at < size)
            buffer[at++] = c;
    return at;
}

// The decimal digits of value, at least min_digits long (zero-padded) and at
// least width wide (blank-padded on the left).
std::size_t appendNumber(char* buffer, std::size_t at, std::size_t size, std::uint64_t value, int min_digits,
                         int width = 0) noexcept
{
    // Digits are gathered from last to first and copied out backwards: 7 with min_digits 2
    // collects '7', '0' and gives 07. The largest 64-bit value has 20 digits, so 24 places are
    // enough.
    char digits[24];
    int count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 24);
    while (count < min_digits && count < 24)
        digits[count++] = '0';
    for (int blanks = width - count; blanks > 0; --blanks)
        at = appendText(buffer, at, size, " ");
    while (count > 0 && at < size)
        buffer[at++] = digits[--count];
    return at;
}

// Days since 1970-01-01 to year, month, day (proleptic Gregorian calendar).
void civilFromDays(std::int64_t days, int& year, unsigned& month, unsigned& day) noexcept
{
    // Counts from 1 March of year 0, which puts the leap day at the end of a year. Day 0 becomes
    // 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of the year, month index
    // 10, hence 1 January 1970.
    days += 719468;
    // An era is 400 years or 146097 days; the correction rounds down for negative days, so doe
    // stays within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

// The kB figure after the name in /proc/meminfo; 0 when it is missing.
std::int64_t findKilobytes(const char* text, std::size_t size, std::string_view name) noexcept
{
    for (std::size_t at = 0; at + name.size() <= size; ++at)
    {
        // A match must start a line, and the colon in name keeps Active: from taking the
        // Active(anon): line.
        if ((at != 0 && text[at - 1] != '\n') || std::string_view(text + at, name.size()) != name)
            continue;
        std::size_t pos = at + name.size();
        while (pos < size && text[pos] == ' ')
            ++pos;
        std::int64_t value = 0;
        while (pos < size && text[pos] >= '0' && text[pos] <= '9')
            value = value * 10 + (text[pos++] - '0');
        return value;
    }
    return 0;
}

void closeFd(std::atomic<int>& fd) noexcept
{
    // The descriptor is swapped for -1 before it is closed, so later readers do not pick up a
    // closed number.
    const int old = fd.exchange(-1);
    if (old >= 0)
        ::close(old);
}
} // namespace

bool KvCrashReportWriter::prepare(Sections sections, const std::string& log_path, const std::string& report_path,
                                  long utc_offset_seconds)
{
    // Cleared first and set last, so it reads false while the sections and descriptors are being
    // replaced.
    s_prepared = false;
    closeFd(s_log_fd);
    closeFd(s_report_fd);
    s_sections = std::move(sections);
    s_utc_offset = utc_offset_seconds;
    if (!log_path.empty())
        s_log_fd = ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // O_TRUNC empties the report of the last run, so a caller who wants to keep it must move it
    // away first.
    if (!report_path.empty())
        s_report_fd = ::open(report_path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // The first backtrace loads the unwinder, which allocates; do it now.
    ::backtrace(s_frames, max_stack_frames);
    s_prepared = s_log_fd.load() >= 0 || s_report_fd.load() >= 0;
    return s_prepared.load();
}

bool KvCrashReportWriter::isPrepared() noexcept
{
    return s_prepared.load();
}

std::size_t KvCrashReportWriter::formatLinePrefix(char* buffer, std::size_t size, long utc_offset_seconds) noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The offset is added by hand because localtime_r may take locks and read time zone data.
    const std::int64_t local = static_cast<std::int64_t>(now.tv_sec) + utc_offset_seconds;
    std::int64_t days = local / 86400;
    std::int64_t seconds = local % 86400;
    // Division rounds toward zero, so a local time before 1970 needs a borrow: -1 gives day 0 and
    // second -1, then day -1 and second 86399.
    if (seconds < 0)
    {
        seconds += 86400;
        --days;
    }
    int year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);

    std::size_t at = 0;
    at = appendNumber(buffer, at, size, month, 2);
    at = appendNumber(buffer, at, size, day, 2);
    at = appendNumber(buffer, at, size, static_cast<std::uint64_t>(year % 100), 2);
    at = appendText(buffer, at, size, " ");
    at = appendNumber(buffer, at, size, static_cast<std::uint64_t>(seconds / 3600), 2);
    at = appendText(buffer, at, size, ":");
    at = appendNumber(buffer, at, size, static_cast<std::uint64_t>(seconds / 60 % 60), 2);
    at = appendText(buffer, at, size, ":");
    at = appendNumber(buffer, at, size, static_cast<std::uint64_t>(seconds % 60), 2);
    at = appendText(buffer, at, size, ",");
    at = appendNumber(buffer, at, size, static_cast<std::uint64_t>(now.tv_nsec / 1000000), 3);
    at = appendText(buffer, at, size, " E ");
    at = appendNumber(buffer, at, size, static_cast<std::uint64_t>(::pthread_self()), 1, 14);
    return appendText(buffer, at, size, " [ExceptionH] ");
}

void KvCrashReportWriter::writeBoth(const char* data, std::size_t size) noexcept
{
    writeAll(s_log_fd.load(), data, size);
    writeAll(s_report_fd.load(), data, size);
}

void KvCrashReportWriter::writeLine(std::string_view text) noexcept
{
    std::size_t at = formatLinePrefix(s_line_buffer, line_buffer_size, s_utc_offset.load());
    // The limit of size - 1 keeps a byte for the line break, even when the text is cut.
    at = appendText(s_line_buffer, at, line_buffer_size - 1, text);
    s_line_buffer[at++] = '\n';
    writeBoth(s_line_buffer, at);
}

void KvCrashReportWriter::writeSectionHeader(std::string_view title) noexcept
{
    std::size_t at = formatLinePrefix(s_line_buffer, line_buffer_size, s_utc_offset.load());
    at = appendText(s_line_buffer, at, line_buffer_size - 1, "         -----   ");
    at = appendText(s_line_buffer, at, line_buffer_size - 1, title);
    at = appendText(s_line_buffer, at, line_buffer_size - 1, "   -----");
    s_line_buffer[at++] = '\n';
    writeBoth(s_line_buffer, at);
}

namespace
{
template <class Write>
void forEachLine(const std::string& lines, Write write) noexcept
{
    // Works on views into the stored string, so nothing is copied. Two lines that both end in a
    // break give two calls, not an empty third; a last line without a break is written too.
    std::string_view rest(lines);
    while (!rest.empty())
    {
        const auto end = rest.find('\n');
        write(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}
} // namespace

void KvCrashReportWriter::writeSystemLines() noexcept
{
    forEachLine(s_sections.system_lines, [](std::string_view line) { writeLine(line); });
}

void KvCrashReportWriter::writeFeatureLines() noexcept
{
    forEachLine(s_sections.feature_lines, [](std::string_view line) { writeLine(line); });
}

void KvCrashReportWriter::readVirtualMemory(const char* text, std::size_t size, std::int64_t (&mib)[5]) noexcept
{
    const std::int64_t free = findKilobytes(text, size, "MemFree:");
    const std::int64_t active = findKilobytes(text, size, "Active:");
    const std::int64_t inactive = findKilobytes(text, size, "Inactive:");
    const std::int64_t wired = findKilobytes(text, size, "Unevictable:");
    // Summed in kB before the shift, so the total can exceed the sum of the other rows: four
    // figures of 512 kB give a total of 2 MiB and 0 in each row.
    mib[0] = (free + active + inactive + wired) >> 10;
    mib[1] = wired >> 10;
    mib[2] = active >> 10;
    mib[3] = inactive >> 10;
    mib[4] = free >> 10;
}

void KvCrashReportWriter::writeVirtualMemoryTable() noexcept
{
    std::size_t size = 0;
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        // The text may arrive in pieces. A full buffer asks for 0 bytes, gets 0 and ends the loop;
        // a file that cannot be opened leaves size 0, and the rows show 0.
        for (;;)
        {
            const ssize_t got = ::read(fd, s_meminfo_buffer + size, meminfo_buffer_size - size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            size += static_cast<std::size_t>(got);
        }
        ::close(fd);
    }
    std::int64_t mib[5] = {};
    readVirtualMemory(s_meminfo_buffer, size, mib);
    for (int row = 0; row < 5; ++row)
    {
        char value[32];
        const std::size_t length = appendNumber(value, 0, sizeof(value), static_cast<std::uint64_t>(mib[row]), 1);
        std::size_t at = formatLinePrefix(s_line_buffer, line_buffer_size, s_utc_offset.load());
        at = appendText(s_line_buffer, at, line_buffer_size - 1, s_sections.vm_names[row]);
        at = appendText(s_line_buffer, at, line_buffer_size - 1, std::string_view(value, length));
        s_line_buffer[at++] = '\n';
        writeBoth(s_line_buffer, at);
    }
}

void KvCrashReportWriter::writeStack() noexcept
{
    // One entry: its line prefix and a line break, then a line per frame.
    std::size_t at = formatLinePrefix(s_line_buffer, line_buffer_size, s_utc_offset.load());
    s_line_buffer[at++] = '\n';
    writeBoth(s_line_buffer, at);
    const int count = ::backtrace(s_frames, max_stack_frames);
    // backtrace_symbols_fd writes straight to the descriptor, whereas backtrace_symbols would
    // allocate its result.
    if (s_log_fd.load() >= 0)
        ::backtrace_symbols_fd(s_frames, count, s_log_fd.load());
    if (s_report_fd.load() >= 0)
        ::backtrace_symbols_fd(s_frames, count, s_report_fd.load());
}

void KvCrashReportWriter::finish() noexcept
{
    // fsync waits for the storage device, so the report can outlast a machine failure soon after
    // the crash.
    if (s_report_fd.load() >= 0)
        ::fsync(s_report_fd.load());
    if (s_log_fd.load() >= 0)
        ::fsync(s_log_fd.load());
}
} // namespace KV::ExceptionHandling
