#pragma once

#include <cmath>
#include <vector>

#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "Components/ProjectData/Typewrapper/Unit.h"
#include "Components/ProjectData/Typewrapper/ValuePool.h"
#include "Components/ProjectData/Typewrapper/ValueRange.h"

namespace KV::Data
{
// The value types of the effect parameters.
using KvEffectFrequency = KvProjectDataType<units::frequency::hertz_t, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValueRange>;
using KvEffectGain = KvProjectDataType<units::KV::level::pseudo_dB_t, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValueRange>;
using KvEffectSlope = KvProjectDataType<units::KV::level::pseudo_dB_t, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValuePool>;
using KvEffectQ = KvProjectDataType<units::dimensionless::scalar_t, Orlisk::Typewrapper::Unit, Orlisk::Typewrapper::ValueRange>;

// The slopes every filter offers, in dB per octave (one filter section per 12).
inline std::vector<units::KV::level::pseudo_dB_t> getFilterSlopePool()
{
    using units::KV::level::pseudo_dB_t;
    return {pseudo_dB_t(12.0), pseudo_dB_t(24.0), pseudo_dB_t(36.0), pseudo_dB_t(48.0)};
}

// Filter sections for a slope: 12 dB per octave each, truncated.
inline int getFilterOrder(const KvEffectSlope& slope)
{
    return static_cast<int>(static_cast<float>(slope.get().to<double>()) / 12.0f);
}

// A shelf's gain as the linear factor 10^(dB / 20), in single precision.
inline float getShelfGainFactor(const KvEffectGain& gain)
{
    return std::pow(10.0f, static_cast<float>(gain.get().to<double>()) / 20.0f);
}
} // namespace KV::Data
