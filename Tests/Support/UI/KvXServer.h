#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Direct calls to the X server for the test support, kept apart from JUCE
// (whose names clash with Xlib's).
namespace KV::Test::XServer
{
struct RootImage
{
    int width = 0;
    int height = 0;
    // Opaque ARGB, row by row.
    std::vector<std::uint32_t> pixels;
};

// The root window's pixels now; empty without a display.
RootImage captureRoot();
// The part of that area (root coordinates) that lies on the screen.
RootImage captureRootArea(int x, int y, int width, int height);

// Moves the pointer to the screen position and clicks the left button
// through XTest; false when there is no display or no XTest.
bool fakeClick(int x, int y);
// Moves the pointer only.
bool fakeMotion(int x, int y);
// Presses (true) or releases the left button where the pointer is, and
// leaves it so.
bool fakeButton(bool down);
// Presses the keys of the key symbol names ("Control_L", "t") in order and
// releases them in reverse order through XTest; false when there is no
// display, no XTest or a name without a key.
bool fakeKeys(const std::vector<const char*>& key_names);

// Whether the X server of the display name (":7") shows a top-level window
// (a child of its root) that is mapped and viewable, at least this wide.
bool hasViewableTopLevelWindow(const char* display_name, int min_width);
// Asks every viewable top-level window at least this wide to close, as a
// window manager's close button does (WM_DELETE_WINDOW); false when none was
// asked.
bool requestCloseOfTopLevelWindows(int min_width);
// The same for the viewable top-level windows of this title (WM_NAME); false
// when there is none.
bool requestCloseOfWindowNamed(const std::string& title);
// Whether a viewable top-level window has this title.
bool hasViewableWindowNamed(const std::string& title);
// Where the first viewable top-level window of this title lies on the screen
// (no window manager frames it); all zero when there is none.
struct WindowArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
WindowArea viewableWindowArea(const std::string& title);

// Creates the atom of the window state "above" (_NET_WM_STATE_ABOVE), as a
// window manager does when it starts: JUCE asks for that state only through
// an atom that exists. Windows made afterwards carry it; false without a
// display.
bool prepareStateAboveAtom();
// A viewable top-level window, and whether its _NET_WM_STATE asks to be kept
// above the windows without that state.
struct StackedWindow
{
    std::string title;
    bool kept_above = false;
};
// The viewable top-level windows of these titles from the bottom up, as a
// window manager stacks them: those kept above over the others, each group
// in the X server's stacking order.
std::vector<StackedWindow> stackedWindowsNamed(const std::vector<std::string>& titles);
// Whether a key pressed now goes to the viewable top-level window of this
// title: the input focus is in it, or the focus follows the pointer (no
// window holds it) and the pointer is over it.
bool keyboardGoesToWindowNamed(const std::string& title);
// The same for the viewable top-level window at least this wide.
bool keyboardGoesToTopLevelWindow(int min_width);
} // namespace KV::Test::XServer
