#include "UserInterface/Sections/Waveform/KvWholePixelRectsContext.h"

#include <algorithm>

namespace KV::UI
{
void KvWholePixelRectsContext::fillRectList(const juce::RectangleList<float>& rectangles)
{
    // Each edge goes to the nearest pixel boundary; a rectangle keeps at
    // least one pixel, so no column drawn before is lost.
    for (const auto& r : rectangles)
    {
        const int left = juce::roundToInt(r.getX());
        const int top = juce::roundToInt(r.getY());
        const int right = std::max(left + 1, juce::roundToInt(r.getRight()));
        const int bottom = std::max(top + 1, juce::roundToInt(r.getBottom()));
        m_target.fillRect(juce::Rectangle<int>(left, top, right - left, bottom - top), false);
    }
}
} // namespace KV::UI
