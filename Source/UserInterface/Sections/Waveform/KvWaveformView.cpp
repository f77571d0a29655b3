/*
 * Turns a side's sample counts, zoom level and sample rate into what the waveform view needs to
 * draw: how many samples are visible, where the view may start and where the grid lines fall.
 * Nothing is kept between calls; the two tables are constant, so results depend on the arguments
 * alone. Floating-point results that become sample counts or pixel positions pass through one
 * saturating conversion, and the tick builder picks its spacing from the visible duration before
 * walking the side in samples.
 */
#include "UserInterface/Sections/Waveform/KvWaveformView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace KV::UI
{
namespace
{
// Upper limits in seconds, ascending, paired by index with the steps below. The last entry is
// never compared: it only keeps both tables the same length.
constexpr std::array<double, 17> waveform_grid_bounds{0.008, 0.016, 0.04, 0.08, 0.16, 0.4, 0.8, 1.6, 4.0,
                                                      8.0,   16.0,  32.0, 64.0, 180.0, 600.0, 1200.0, 0.0};
constexpr std::array<KvWaveformView::GridStep, 17> waveform_grid_steps{{{0.001, 2},
                                                                        {0.002, 2},
                                                                        {0.005, 5},
                                                                        {0.01, 2},
                                                                        {0.02, 2},
                                                                        {0.05, 5},
                                                                        {0.1, 2},
                                                                        {0.2, 2},
                                                                        {0.5, 5},
                                                                        {1.0, 2},
                                                                        {2.0, 2},
                                                                        {5.0, 5},
                                                                        {10.0, 2},
                                                                        {30.0, 5},
                                                                        {60.0, 2},
                                                                        {120.0, 2},
                                                                        {300.0, 5}}};

int toIntSaturated(double value) noexcept
{
    // Clamping would let a NaN through, and casting it or an out-of-range double to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(std::clamp(value, low, high));
}
} // namespace

int KvWaveformView::roundToInt(double value) noexcept
{
    return toIntSaturated(std::nearbyint(value));
}

int KvWaveformView::truncateToInt(double value) noexcept
{
    return toIntSaturated(std::trunc(value));
}

int KvWaveformView::visibleSamples(int total, double zoom) noexcept
{
    if (total < 1)
        return 0;
    // Zoom 1 shows the whole side; with 1,000,000 samples, zoom 0.8 gives 10^-1 of them, 100,000.
    const int visible = roundToInt(static_cast<double>(total) * std::pow(10.0, 5.0 * zoom - 5.0));
    return std::clamp(visible, 1, total);
}

int KvWaveformView::clampStart(long long start, int total, int visible) noexcept
{
    // With total 1000 and visible 200, a start of 900 becomes 800.
    const long long high = std::max(0LL, static_cast<long long>(total) - visible);
    return static_cast<int>(std::clamp(start, 0LL, high));
}

KvWaveformView::GridStep KvWaveformView::gridStep(double visible_seconds) noexcept
{
    // The first bound not below the duration wins: 10 s passes 8 and stops at 16, giving 2 s steps
    // in 2 parts. Above 1200 s the last step applies.
    for (std::size_t i = 0; i + 1 < waveform_grid_bounds.size(); ++i)
        if (waveform_grid_bounds[i] >= visible_seconds)
            return waveform_grid_steps[i];
    return waveform_grid_steps.back();
}

KvWaveformView::Ticks KvWaveformView::ticks(int start, int visible, double sample_rate, double scale, int area_x)
{
    Ticks ticks;
    // Written as a negation so that a NaN rate is refused too.
    if (!(sample_rate > 0.0) || visible < 1 || !std::isfinite(scale))
        return ticks;
    const GridStep grid = gridStep(static_cast<double>(visible) / sample_rate);
    const double samples_per_step = sample_rate * grid.step_seconds;
    const long long end = static_cast<long long>(start) + visible;
    // Starts on the step at or before the view, so minor ticks of a partly visible step are still
    // made. At 44,100 Hz with 2 s steps, start 100,000 gives t = 88,200, left of the area.
    long long t = static_cast<long long>(
        std::nearbyint(std::floor(static_cast<double>(start) / sample_rate / grid.step_seconds) * samples_per_step));
    while (t < end)
    {
        const int x = roundToInt(static_cast<double>(t - start) * scale) + area_x;
        ticks.major_x.push_back(x);
        ticks.major_sample.push_back(static_cast<int>(t));
        // The minor tick for j = 0 falls on the major one.
        for (int j = 0; j < grid.subdivisions; ++j)
            ticks.minor_x.push_back(
                x + roundToInt(grid.step_seconds * j / grid.subdivisions * sample_rate * scale));
        const auto next = static_cast<long long>(std::trunc(static_cast<double>(t) + samples_per_step));
        // A step under one sample (a rate below 1 kHz) would never advance.
        if (next <= t)
            break;
        t = next;
    }
    return ticks;
}
} // namespace KV::UI
