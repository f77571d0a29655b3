#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KV::UI
{
// A copy of a style icon with its black drawn in the given colour; none
// when the style has no such icon.
inline std::unique_ptr<juce::Drawable> recolouredCopy(const std::unique_ptr<juce::Drawable>& drawable,
                                                      juce::Colour colour)
{
    if (!drawable)
        return nullptr;
    auto copy = drawable->createCopy();
    copy->replaceColour(juce::Colours::black, colour);
    return copy;
}
} // namespace KV::UI
