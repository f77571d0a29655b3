#include "Utilities/SystemMemory.h"

#include "Platform/LinuxMemoryInfo.h"

namespace Orlisk::Lib::Util
{
std::uint64_t getSystemMemorySize(int kind) noexcept
{
    const auto info = Platform::readMemoryInfo();
    if (!info)
        return 0;
    switch (kind)
    {
        case 1: return info->total;
        case 2: return info->free;
        case 3: return info->in_use;
        default: return 0;
    }
}
} // namespace Orlisk::Lib::Util
