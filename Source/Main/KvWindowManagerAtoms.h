#pragma once

namespace KV::Main
{
// A bare X server (Xvfb, no window manager) lacks the window-manager atoms
// that JUCE looks up without creating them; JUCE then sets a property with
// atom 0 and Xlib ends the process. Creating the atoms first gives JUCE what
// a desktop session would have. Call before JUCE opens its display; does
// nothing without a display. The application and the test programs share it.
void prepareWindowManagerAtoms();
} // namespace KV::Main
