#pragma once

#include <cstdint>

namespace Orlisk::Lib::Util
{
// Memory figures of the machine in bytes: 1 physical memory, 2 free memory,
// 3 memory in use. Any other kind, or a failed read, gives 0. Never throws.
std::uint64_t getSystemMemorySize(int kind) noexcept;
} // namespace Orlisk::Lib::Util
