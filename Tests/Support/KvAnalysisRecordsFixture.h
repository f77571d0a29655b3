#pragma once

#include <limits>

#include "SignalProcessing/Analysis/KvAnalysisBuffer.h"

namespace KV::Test
{
// Analysis record `g` of a plausible side: blocks of 48 samples, the first
// outside the audio, the third with no land limit (infinite). Header-only:
// the analysis file tests, the record view tests and the fuzz seeds use it.
inline KV::Data::KvAnalysisBlock analysisRecord(int g)
{
    KV::Data::KvAnalysisBlock block;
    block.block_start = 48 * g;
    block.outside_audio = g == 0 ? 1 : 0;
    block.average_radius = 146.5f - 0.001f * static_cast<float>(g);
    block.min_width_index = 48 * g + 3;
    block.min_width = 0.05f;
    block.max_half_width_index = 48 * g + 7;
    block.max_half_width = 0.04f;
    block.max_velocity_index = 48 * g + 11;
    block.max_velocity = 12.5f;
    block.min_land_index = 48 * g;
    block.min_land = g == 2 ? std::numeric_limits<float>::infinity() : 0.02f;
    return block;
}

// Records 0 … count - 1.
inline KV::Data::KvAnalysisBuffer analysisRecords(int count)
{
    KV::Data::KvAnalysisBuffer buffer;
    for (int g = 0; g < count; ++g)
        buffer.add(analysisRecord(g));
    return buffer;
}
} // namespace KV::Test
