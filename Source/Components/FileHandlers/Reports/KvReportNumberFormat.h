#pragma once

#include <JuceHeader.h>

#include <cstdint>

namespace KV::FileHandling
{
// The number texts of the reports. Independent of the locale: the decimal
// separator is always ".".
class KvReportNumberFormat
{
public:
    // Fixed-point with exactly `decimals` digits after the point, correctly
    // rounded (as printf's %.Nf: 0.05 with 1 decimal gives 0.1, -0.01 gives -0.0).
    static juce::String fixed(double value, int decimals);
    // Six significant digits without trailing zeros (as printf's %g: 50, 37.5, 0.125).
    static juce::String general(double value);
    // The nearest whole number, a half going to the even neighbour (12.5 gives 12).
    static juce::String nearestWhole(double value);
    // fixed(value, 1) with "+" before a value greater than 0.
    static juce::String signedLevel(double value);
    // A sample count at the project sample rate as minutes, seconds and
    // milliseconds ("01:23.500"); below 0 counts as 0.
    static juce::String sampleTime(std::int64_t samples);
};
} // namespace KV::FileHandling
