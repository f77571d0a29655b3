#pragma once

#include "Utilities/EnumFlags.h"

#include <cstdint>

// Bits of the groove file's format word. All 64 bits are stored; only the
// low 32 are tested.
// Frames read or written per block of a groove file.
inline constexpr int GrooveFileFramesPerBlock = 4096;

enum class KvGrooveDataFormatFlag : std::uint64_t
{
    SpeedThirtyThree = 0x1,
    SpeedOther = 0x2,
    GrooveLegacy = 0x100,
    GrooveEquidistant = 0x400,
    PayloadRaw = 0x10000,
    PayloadCompressionLAF = 0x20000
};

using KvGrooveDataFormatFlags = Orlisk::Lib::Util::EnumFlags<KvGrooveDataFormatFlag>;
