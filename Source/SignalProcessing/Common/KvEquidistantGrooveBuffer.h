#pragma once

#include <JuceHeader.h>

namespace KV::Data
{
class KvGrooveBuffer;

// The groove resampled at equal steps of 0.003 mm along the spiral: channel 0
// the left edge radius, channel 1 the right edge radius (mm), channel 2 the
// angular position in [0, 6.2831854820251465) radians. Positions along the
// groove are kept in double precision, so the spacing holds over a whole side.
class KvEquidistantGrooveBuffer : public juce::AudioBuffer<double>
{
public:
    static constexpr int kNumChannels = 3;
    static constexpr double kPointSpacing = 0.003;
    // 2π rounded to single precision: the angle wraps here.
    static constexpr double kAngleModulus = 6.2831854820251465;

    // A groove of fewer than 2 samples, or without samples per revolution,
    // gives no points.
    explicit KvEquidistantGrooveBuffer(const KvGrooveBuffer& groove);
};
} // namespace KV::Data
