#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::UI
{
// Sizes a window's content, and with it a window that fits its content, so
// that the screen shows the result without waiting for X. The framework
// repaints a resized window before its native window has the new size, which
// leaves the part it grows by to an X exposure; the screen area it gives up
// is repainted in our windows beneath only by their exposures too; and
// exposures Xlib queued during the resize's round trips wait until some
// later event reaches the program. Both areas are repainted here.
class KvWindowContentSize
{
public:
    KvWindowContentSize() = delete;

    static void setSize(juce::Component& content, int width, int height);
};
} // namespace KV::UI
