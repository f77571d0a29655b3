/*
 * Compares two screen captures pixel by pixel, and captures the screen again and again while the
 * message loop runs until enough pixels differ from an earlier capture.
 */
#include "Support/UI/KvScreenChange.h"

#include <cstdlib>

#include "Support/KvTestSupport.h"

namespace KV::Test
{
int countChangedPixels(const juce::Image& before, const juce::Image& after, int tolerance)
{
    if (!before.isValid() || !after.isValid() || before.getBounds() != after.getBounds())
        return -1;
    // One bitmap view of each image, not one per pixel as getPixelAt makes.
    const juce::Image::BitmapData a_pixels(before, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b_pixels(after, juce::Image::BitmapData::readOnly);
    int changed = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            const auto a = a_pixels.getPixelColour(x, y);
            const auto b = b_pixels.getPixelColour(x, y);
            // One channel beyond the tolerance is enough: at 8, a red of 100 against 109 counts
            // the pixel once, 100 against 108 does not. Alpha is not compared.
            if (std::abs(a.getRed() - b.getRed()) > tolerance || std::abs(a.getGreen() - b.getGreen()) > tolerance ||
                std::abs(a.getBlue() - b.getBlue()) > tolerance)
                ++changed;
        }
    return changed;
}

KvScreenChange waitForScreenChange(juce::Rectangle<int> area, const juce::Image& before, int min_changed,
                                   std::chrono::milliseconds timeout)
{
    KvScreenChange result;
    pumpMessageLoopUntil(
        [&]
        {
            result.after = captureScreenArea(area);
            result.changed_pixels = countChangedPixels(before, result.after);
            // A capture that cannot be compared gives -1, which stays below a min_changed of zero
            // or more, so the wait goes on.
            result.changed = result.changed_pixels >= min_changed;
            return result.changed;
        },
        timeout);
    return result;
}
} // namespace KV::Test
