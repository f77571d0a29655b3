#include "SignalProcessing/Common/KvEquidistantGrooveBuffer.h"

#include "SignalProcessing/Common/KvGrooveBuffer.h"
#include "Utilities/KvAssertUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KV::Data
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Number of points of a groove whose length is `length`; none for a length
// that is not a finite positive number or that an int cannot count.
int pointCount(double length)
{
    const double points = std::trunc(length / KvEquidistantGrooveBuffer::kPointSpacing);
    if (!(points >= 0.0) || points > static_cast<double>(std::numeric_limits<int>::max()))
    {
        KV_ASSERT(!"Groove length gives no countable points");
        return 0;
    }
    return static_cast<int>(points);
}

double interpolate(const float* table, int index, double fraction)
{
    const double a = table[index];
    return fraction == 0.0 ? a : a + fraction * (static_cast<double>(table[index + 1]) - a);
}

double interpolate(const double* table, int index, double fraction)
{
    return fraction == 0.0 ? table[index] : table[index] + fraction * (table[index + 1] - table[index]);
}
} // namespace

KvEquidistantGrooveBuffer::KvEquidistantGrooveBuffer(const KvGrooveBuffer& groove)
    : juce::AudioBuffer<double>(kNumChannels, 0)
{
    const int sample_count = groove.getNumSamples();
    const int samples_per_revolution = groove.samples_per_revolution;
    KV_ASSERT(sample_count < 2 || samples_per_revolution > 0);
    if (sample_count < 2 || samples_per_revolution <= 0)
        return;

    const double* radius = groove.getRadiusData();
    const float* left_wall = groove.getReadPointer(0);
    const float* right_wall = groove.getReadPointer(1);
    const float* depth = groove.getReadPointer(3);
    const double angle_step = kTwoPi / samples_per_revolution;

    // The length is summed twice in the same order (once for the point count,
    // once while walking), so both passes see the same values without an
    // array of N lengths.
    double total_length = 0.0;
    for (int i = 1; i < sample_count; ++i)
        total_length += radius[i] * angle_step;
    const int points = pointCount(total_length);
    setSize(kNumChannels, points, false, false, true);
    if (points == 0)
        return;

    double* left_edge = getWritePointer(0);
    double* right_edge = getWritePointer(1);
    double* angle = getWritePointer(2);
    const int last = sample_count - 1;

    // len[j - 1] and len[j] of the interval the search stands on.
    int j = 1;
    double length_before = 0.0;
    double length_at = radius[1] * angle_step;
    double previous_angle = 0.0;
    for (int k = 0; k < points; ++k)
    {
        const double target = k * kPointSpacing;
        while (length_at < target && j < last)
        {
            ++j;
            length_before = length_at;
            length_at += radius[j] * angle_step;
        }
        const double span = length_at - length_before;
        double fraction = span > 0.0 ? (target - length_before) / span : 0.0;
        fraction = std::clamp(fraction, 0.0, 1.0);
        int index = j - 1;
        if (fraction == 1.0)
        {
            // On the interval's end: that sample's own value, never one past it.
            index = j;
            fraction = 0.0;
        }

        const double r = interpolate(radius, index, fraction);
        const double l = interpolate(left_wall, index, fraction);
        const double rw = interpolate(right_wall, index, fraction);
        const double d = interpolate(depth, index, fraction);
        left_edge[k] = (r - d) - l;
        right_edge[k] = (d + r) - rw;
        previous_angle = std::fmod(kPointSpacing / r + previous_angle, kAngleModulus);
        angle[k] = previous_angle;
    }
}
} // namespace KV::Data
