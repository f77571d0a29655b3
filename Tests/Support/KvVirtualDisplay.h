#pragma once

namespace KV::Test
{
// A bare virtual X server (Xvfb, no window manager) lacks the window-manager
// atoms that JUCE looks up without creating them; JUCE then sets a property
// with atom 0 and Xlib ends the process. Creating the atoms first gives JUCE
// what a desktop session would have. Does nothing without a display.
void prepareVirtualDisplay();
} // namespace KV::Test
