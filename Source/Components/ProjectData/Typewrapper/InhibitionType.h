#pragma once

#include <cstdint>

namespace KV::Data
{
// Whether change propagation is held back for the whole application or for
// the calling thread only.
enum class InhibitionType : std::int32_t
{
    ApplicationWide = 0,
    CurrentThread = 1
};
} // namespace KV::Data
