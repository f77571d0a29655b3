#pragma once

#include <limits>

namespace KV::Test
{
// The shallowest cut over samples [from, to) worked out from the stored
// channels: the depth of the cut is half the width at the surface,
// D + (L - R) / 2.
struct KvShallowestCut
{
    double depth = std::numeric_limits<double>::infinity();
    int at = -1;
};

inline KvShallowestCut shallowestCut(const float* depth, const float* left, const float* right, int from, int to)
{
    KvShallowestCut shallowest;
    for (int t = from; t < to; ++t)
    {
        const double cut = static_cast<double>(depth[t]) + 0.5 * (static_cast<double>(left[t]) - right[t]);
        if (cut < shallowest.depth)
            shallowest = {cut, t};
    }
    return shallowest;
}
} // namespace KV::Test
