#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::UI
{
// Our windows beneath a screen area that one of our windows gives up are
// repainted there at once. X tells them by exposures, but the framework's
// round trips (its wait for a window's end, a resize) read those into Xlib's
// queue, where they wait until some later event reaches the program: until
// then the screen still shows the window that went.
class KvUncoveredArea
{
public:
    KvUncoveredArea() = delete;

    // Repaints the screen area (screen coordinates) in every showing window
    // but `except`.
    static void repaint(const juce::RectangleList<int>& screen_area, const juce::Component* except);
    // Repaints the area the window covers once it is hidden or deleted (a
    // pop-up list that closes); once only.
    static void repaintWhenGone(juce::Component& window);
};
} // namespace KV::UI
