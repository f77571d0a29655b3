#pragma once

#include <cstdint>

namespace KV::Data
{
// The flag word of every project-data value. No flag is defined yet; the word
// starts at 0 and is copied with the value.
enum class ItemFlags : std::uint32_t
{
    None = 0
};
} // namespace KV::Data
