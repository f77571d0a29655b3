#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <vector>

namespace KV::Test
{
// Input as a user gives it, injected through the component's window peer (the
// component must be on screen). Positions are in the component's own
// coordinates; each call delivers what it queued before it returns.
void moveMouse(juce::Component& component, juce::Point<int> position);
void clickMouse(juce::Component& component, juce::Point<int> position,
                juce::ModifierKeys modifiers = juce::ModifierKeys());
void clickMouse(juce::Component& component);
// Presses at the first point, drags through the others with the button held
// and releases at the last one.
void dragMouse(juce::Component& component, const std::vector<juce::Point<int>>& path,
               juce::ModifierKeys modifiers = juce::ModifierKeys());
void doubleClickMouse(juce::Component& component, juce::Point<int> position);
// The left button goes down at the position and stays down until releaseMouse
// (holding a button that repeats while held).
void pressMouse(juce::Component& component, juce::Point<int> position);
void releaseMouse(juce::Component& component, juce::Point<int> position);
// Moves the mouse to the position and turns the wheel (or swipes the
// trackpad) by the deltas.
void turnMouseWheel(juce::Component& component, juce::Point<int> position, float delta_x, float delta_y);
// Gives the component the keyboard focus and presses the key in its window.
void pressKey(juce::Component& component, const juce::KeyPress& key);
// Gives the component the keyboard focus and types the text, one key a character.
void typeText(juce::Component& component, const juce::String& text);

// The popup menus open on the screen.
std::vector<juce::Component*> openPopupMenus();
// Where the menu bar shows the title of its menu `index` (the bar's coordinates).
juce::Rectangle<int> menuTitleArea(juce::MenuBarComponent& bar, int index);

// The same through the X server (XTest): the pointer moves to the screen
// position and the left button goes down and up, as real events that JUCE
// reads from its display connection. False when XTest is not available.
bool clickThroughXServer(juce::Point<int> screen_position);
// Moves the X pointer over the component's position: hovering (tooltips)
// follows the real pointer, which JUCE asks the server for.
bool moveMouseThroughXServer(juce::Component& component, juce::Point<int> position);
// Gives the component the keyboard focus (with the pointer over it) and
// presses the keys of the key symbol names together ({"Control_L", "t"}) as
// real X events. False when XTest is not available or the focus never came
// (a failure of the test then).
bool pressKeysThroughXServer(juce::Component& component, std::initializer_list<const char*> key_names);

// Gives the window the X server's keyboard focus, as a click on it does, and
// waits until the server has granted it and, with `component_focus`, the
// window or a component in it holds the framework's focus. The request is
// made again while it is not granted: the server refuses it while the
// window is not yet viewable. False, failing the test, when it never comes.
bool focusWindow(juce::Component& window, bool component_focus = true);
} // namespace KV::Test
