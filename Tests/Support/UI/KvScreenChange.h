#pragma once

#include <JuceHeader.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>

namespace KV::Test
{
// The pixels of an area of the X screen (screen coordinates) as they are now;
// invalid without a display or outside the screen.
juce::Image captureScreenArea(juce::Rectangle<int> area);

// Pixels of two images of one size whose channels differ by more than the
// tolerance; -1 when the sizes differ.
int countChangedPixels(const juce::Image& before, const juce::Image& after, int tolerance = 8);

// Runs the message loop and captures the area again until at least
// `min_changed` of its pixels differ from `before`, at most until the
// time-out: a display that follows its data shows the change once its paint
// has reached the screen, and one that does not fails here instead of hanging.
// The last capture and how many pixels it changed.
struct KvScreenChange
{
    juce::Image after;
    int changed_pixels = 0;
    bool changed = false;
};
KvScreenChange waitForScreenChange(juce::Rectangle<int> area, const juce::Image& before, int min_changed,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
} // namespace KV::Test
