/*
 * Loads /proc/meminfo as text and picks figures out of it by line name, in bytes. readMemoryInfo
 * passes the text to parseMemoryInfo, which has field scan it from the top once for each name.
 * Failure at any stage comes back as nullopt.
 */
#include "Platform/LinuxMemoryInfo.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace Orlisk::Lib::Platform
{
namespace
{
// "Name:   1234 kB" -> bytes
std::optional<std::uint64_t> field(std::string_view text, std::string_view name) noexcept
{
    std::size_t pos = 0;
    while (pos < text.size())
    {
        const auto end = text.find('\n', pos);
        const auto line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // The colon must follow directly, so "Active" does not match the line "Active(anon):".
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':')
        {
            auto rest = line.substr(name.size() + 1);
            // from_chars skips no leading blanks, so the padding has to go first.
            while (!rest.empty() && rest.front() == ' ')
                rest.remove_prefix(1);
            std::uint64_t value = 0;
            const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
            if (ec != std::errc())
                return std::nullopt;
            const std::string_view unit(ptr, static_cast<std::size_t>(rest.data() + rest.size() - ptr));
            // What follows the digits is the unit: "2048 kB" gives 2048 * 1024 = 2097152, while a
            // bare number is returned unchanged.
            return unit.find("kB") != std::string_view::npos ? value * 1024 : value;
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return std::nullopt;
}
} // namespace

std::optional<MemoryInfo> parseMemoryInfo(std::string_view text) noexcept
{
    const auto total = field(text, "MemTotal");
    const auto free = field(text, "MemFree");
    if (!total || !free)
        return std::nullopt;
    MemoryInfo info;
    info.total = *total;
    info.free = *free;
    // A missing figure here counts as 0 and does not void the result, unlike the two above.
    info.in_use = field(text, "Active").value_or(0) + field(text, "Inactive").value_or(0)
                  + field(text, "Unevictable").value_or(0);
    return info;
}

std::optional<MemoryInfo> readMemoryInfo() noexcept
{
    // An exception leaving a noexcept function would end the program, so a failed allocation
    // becomes nullopt.
    try
    {
        std::ifstream file("/proc/meminfo");
        if (!file)
            return std::nullopt;
        std::ostringstream text;
        text << file.rdbuf();
        return parseMemoryInfo(text.str());
    }
    catch (...)
    {
        return std::nullopt;
    }
}
} // namespace Orlisk::Lib::Platform
