#pragma once

#include <JuceHeader.h>

namespace KV::Data
{
class KvGrooveBuffer;

// The groove as the radii of its two edges at the disc surface, one frame per
// groove sample, in double precision: channel 0 the left edge (towards the
// hub), channel 1 the right edge (towards the rim), in mm.
class KvLegacyGrooveBuffer : public juce::AudioBuffer<double>
{
public:
    static constexpr int kNumChannels = 2;

    explicit KvLegacyGrooveBuffer(const KvGrooveBuffer& groove);
    // Cleared, so a reader that fills fewer frames never leaves stale memory.
    explicit KvLegacyGrooveBuffer(int sample_count);
};
} // namespace KV::Data
