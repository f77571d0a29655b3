#include "Support/UI/KvScreenChange.h"

#include <cstdlib>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvXServer.h"

namespace KV::Test
{
juce::Image captureScreenArea(juce::Rectangle<int> area)
{
    const auto part = XServer::captureRootArea(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (part.width <= 0 || part.height <= 0)
        return {};
    juce::Image image(juce::Image::RGB, part.width, part.height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            pixels.setPixelColour(x, y, juce::Colour(part.pixels[static_cast<std::size_t>(y * part.width + x)]));
    return image;
}

int countChangedPixels(const juce::Image& before, const juce::Image& after, int tolerance)
{
    if (!before.isValid() || !after.isValid() || before.getBounds() != after.getBounds())
        return -1;
    int changed = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
        {
            const auto a = before.getPixelAt(x, y);
            const auto b = after.getPixelAt(x, y);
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
            result.changed = result.changed_pixels >= min_changed;
            return result.changed;
        },
        timeout);
    return result;
}
} // namespace KV::Test
