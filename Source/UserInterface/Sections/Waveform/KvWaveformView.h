#pragma once

#include <vector>

namespace KV::UI
{
// The arithmetic of the waveform's view of a side: visible length from the
// zoom level, clamping, and the time grid. Pure functions, so the section,
// its tests and the benchmark share them.
class KvWaveformView
{
public:
    struct GridStep
    {
        double step_seconds;
        int subdivisions;
    };

    struct Ticks
    {
        std::vector<int> major_x;
        std::vector<int> major_sample;
        std::vector<int> minor_x;
    };

    // Nearest integer, ties to the even one; values outside int (or not a
    // number) end at the nearest int limit (0 for not a number).
    static int roundToInt(double value) noexcept;
    static int truncateToInt(double value) noexcept;

    // Samples across the area at zoom level z in [0, 1]: total x 10^(5z - 5),
    // kept within [1, total] while the side has a sample (0 for an empty side).
    static int visibleSamples(int total, double zoom) noexcept;
    // A first visible sample within [0, total - visible].
    static int clampStart(long long start, int total, int visible) noexcept;

    // The grid step for a visible duration in seconds.
    static GridStep gridStep(double visible_seconds) noexcept;
    // Major and minor tick positions of the view; nothing without a positive
    // sample rate or visible length.
    static Ticks ticks(int start, int visible, double sample_rate, double scale, int area_x);
};
} // namespace KV::UI
