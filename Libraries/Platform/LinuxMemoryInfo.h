#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orlisk::Lib::Platform
{
// Memory figures from the Linux kernel (/proc/meminfo), in bytes.
struct MemoryInfo
{
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    // Active + inactive + unevictable pages: the nearest Linux figure to
    // active + inactive + wired of other systems.
    std::uint64_t in_use = 0;
};

std::optional<MemoryInfo> readMemoryInfo() noexcept;

// Parses the text of /proc/meminfo; nullopt when MemTotal or MemFree is missing.
std::optional<MemoryInfo> parseMemoryInfo(std::string_view text) noexcept;
} // namespace Orlisk::Lib::Platform
