#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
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

// Whether any pixel inside the area is near the colour (text drawn somewhere
// in a box, a busy bar somewhere in its bounds).
inline bool areaHoldsColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                            int tolerance = 24)
{
    area = area.getIntersection(image.getBounds());
    // One bitmap view, not one per pixel as getPixelAt makes.
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNearColour(pixels.getPixelColour(x, y), colour, tolerance))
                return true;
    return false;
}

// How many pixels of two images of one size differ at all.
inline int countDifferingPixels(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second(b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < std::min(a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min(a.getWidth(), b.getWidth()); ++x)
            count += first.getPixelColour(x, y) != second.getPixelColour(x, y) ? 1 : 0;
    return count;
}
} // namespace KV::Test

// Probes one pixel of a painted image or a screenshot; names it and its
// colour on failure. Probe interior pixels: edges are anti-aliased.
#define KV_EXPECT_PIXEL(image, x, y, argb)                                                                           \
    EXPECT_TRUE(::KV::Test::isNearColour((image).getPixelAt(x, y), juce::Colour(static_cast<juce::uint32>(argb))))  \
        << "pixel (" << (x) << ", " << (y) << ") is " << (image).getPixelAt(x, y).toDisplayString(true)
