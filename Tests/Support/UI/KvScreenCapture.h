#pragma once

#include <JuceHeader.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>

namespace KV::Test
{
// The whole X screen as it is now (popups and tooltips are windows of their
// own, so a component snapshot would miss them). Invalid without a display.
juce::Image captureRootWindow();

// The screen once it shows what the check looks for (a paint done, a popup
// drawn): the loop runs and the screen is captured again until `shows` holds
// for a capture or the time-out ends, so a busy machine paints late, not
// wrong. Returns the last capture, which the test then checks with its own
// expectations; invalid without a display.
juce::Image captureRootWindowWhen(const std::function<bool(const juce::Image&)>& shows,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Whether the screen shows the component as it paints itself now (its
// snapshot), but for a few pixels (a caret, a blend rounded otherwise): the
// wait of a screenshot that is written for people to look at.
bool showsComponent(const juce::Image& screen, juce::Component& component);

// Runs the message loop until the screen shows the component as it paints
// itself now (showsComponent), at most until the time-out, without waking
// the windows' owner as captureRootWindowWhen does: a paint that the program
// leaves waiting for some later X event (an exposure Xlib queued during a
// round trip) fails here. The last capture.
juce::Image captureWhenScreenShows(juce::Component& component,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

// This suite's artefacts folder: $KV_TEST_ARTEFACTS (scripts/test sets it)
// or "artefacts" in the working folder, then the suite's name (the program
// name without "kv_tests_"). Created when missing.
juce::File artefactsFolder();

// Writes the image as PNG into the artefacts folder; the written file, or a
// non-existing one when writing failed.
juce::File writeArtefact(const juce::Image& image, const juce::String& file_name);

// Whether this process runs on a private X server started for it by
// rerunOnPrivateDisplay.
bool isOnPrivateDisplay();

// Runs the current test again in a child process on a bare X server of its
// own (KvBareXServer), so that a screenshot shows no window of another test
// running at the same time. Returns the child's exit code; -1
// when it could not start or did not end in time (then it is killed).
int rerunOnPrivateDisplay(std::chrono::seconds timeout = std::chrono::seconds(120));
} // namespace KV::Test

// First statement of a test that needs the screen or the keyboard focus to
// itself: a window of another test on the shared display could cover it or
// take the focus (and so commit a text field half-way).
#define KV_TEST_ON_PRIVATE_DISPLAY() KV_TEST_ON_PRIVATE_DISPLAY_WITHIN(std::chrono::seconds(120))
// The same for a test that may take longer than two minutes on a busy machine.
#define KV_TEST_ON_PRIVATE_DISPLAY_WITHIN(timeout)                                                                   \
    if (!KV::Test::isOnPrivateDisplay())                                                                              \
    {                                                                                                                 \
        ASSERT_EQ(KV::Test::rerunOnPrivateDisplay(timeout), 0);                                                       \
        return;                                                                                                       \
    }
