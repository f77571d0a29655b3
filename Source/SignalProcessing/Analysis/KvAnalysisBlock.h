#pragma once

#include <JuceHeader.h>

#include <cstddef>
#include <cstdint>

namespace KV::Data
{
// The extremes of one analysis block of a side's groove. The in-memory layout
// is also the record of the analysis cache file: 44 bytes, no padding beyond
// the three unused bytes after the flag. Sample indexes are absolute groove
// sample indexes; lengths in mm, velocities in cm/s.
struct KvAnalysisBlock
{
    std::int32_t block_start = 0;
    // Set when the block's first sample is not one of the audio samples.
    std::uint8_t outside_audio = 0;
    std::uint8_t unused[3] = {0, 0, 0};
    float average_radius = 0.0f;
    std::int32_t min_width_index = 0;
    float min_width = 0.0f;
    std::int32_t max_half_width_index = 0;
    float max_half_width = 0.0f;
    std::int32_t max_velocity_index = 0;
    float max_velocity = 0.0f;
    std::int32_t min_land_index = 0;
    // +infinity when no sample of the block has a turn one revolution further.
    float min_land = 0.0f;
};

static_assert(sizeof(KvAnalysisBlock) == 44);
static_assert(offsetof(KvAnalysisBlock, average_radius) == 8);
static_assert(offsetof(KvAnalysisBlock, min_land) == 40);
} // namespace KV::Data

// Readers of the records mostly want the buffer too.
#include "SignalProcessing/Analysis/KvAnalysisBuffer.h"
