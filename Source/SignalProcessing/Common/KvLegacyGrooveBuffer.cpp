/*
 * Turns a laid-out groove into the absolute radii of its two edges, or makes a zeroed buffer of a
 * given length.
 */
#include "SignalProcessing/Common/KvLegacyGrooveBuffer.h"

#include "SignalProcessing/Common/KvGrooveBuffer.h"

namespace KV::Data
{
KvLegacyGrooveBuffer::KvLegacyGrooveBuffer(const KvGrooveBuffer& groove)
    : juce::AudioBuffer<double>(kNumChannels, groove.getNumSamples())
{
    const int count = groove.getNumSamples();
    const float* left_wall = groove.getReadPointer(0);
    const float* right_wall = groove.getReadPointer(1);
    const float* depth = groove.getReadPointer(3);
    const double* radius = groove.getRadiusData();
    double* left_edge = getWritePointer(0);
    double* right_edge = getWritePointer(1);
    for (int i = 0; i < count; ++i)
    {
        // With radius 100, depth 0.05, left 0.01 and right 0.02, the edges come to 99.94 and
        // 100.03.
        left_edge[i] = (radius[i] - static_cast<double>(depth[i])) - static_cast<double>(left_wall[i]);
        right_edge[i] = (radius[i] + static_cast<double>(depth[i])) - static_cast<double>(right_wall[i]);
    }
}

KvLegacyGrooveBuffer::KvLegacyGrooveBuffer(int sample_count) : juce::AudioBuffer<double>(kNumChannels, sample_count)
{
    // JUCE leaves the samples of a newly sized buffer uninitialised.
    clear();
}
} // namespace KV::Data
