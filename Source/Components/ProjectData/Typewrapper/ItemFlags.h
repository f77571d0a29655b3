#pragma once

#include <cstdint>

namespace KV::Data
{
// The flag word of every project-data value; it starts at 0 and is copied
// with the value.
enum class ItemFlags : std::uint32_t
{
    None = 0,
    // The value was set by the user (the checked setter) or read from a
    // document: it no longer follows the unit system's default.
    SetByUser = 1
};
} // namespace KV::Data
