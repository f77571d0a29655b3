#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace KV::Test
{
// Whether two colours' channels differ by at most the tolerance (renderers
// round blends differently by a step or two).
inline bool isNearColour(juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return std::abs(actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs(actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs(actual.getBlue() - expected.getBlue()) <= tolerance;
}
} // namespace KV::Test

// Probes one pixel of a painted image or a screenshot; names it and its
// colour on failure. Probe interior pixels: edges are anti-aliased.
#define KV_EXPECT_PIXEL(image, x, y, argb)                                                                           \
    EXPECT_TRUE(::KV::Test::isNearColour((image).getPixelAt(x, y), juce::Colour(static_cast<juce::uint32>(argb))))  \
        << "pixel (" << (x) << ", " << (y) << ") is " << (image).getPixelAt(x, y).toDisplayString(true)
