#include "Support/UI/KvUIInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Support/KvTestSupport.h"
#include "Support/UI/KvXServer.h"
#include "UserInterface/Common/KvQueuedDisplayEvents.h"

namespace KV::Test
{
namespace
{
// Real X events arrive through the display connection, not the loop's queue:
// they get this time to come in.
constexpr std::chrono::milliseconds input_delivery_time{50};

// The last time an injected event carried. The framework reads clicks into
// series by their times, which therefore never run backwards.
juce::int64 s_last_event_time = 0;

// Every program that uses this support handles the X events Xlib holds as
// the application does, once a window has opened the framework's display:
// opening it sooner, before what a test sets up first (the web views' GTK),
// changes whose X error handler is in force.
void installQueuedDisplayEvents()
{
    if (juce::MessageManager::existsAndIsCurrentThread() && juce::ComponentPeer::getNumPeers() > 0)
        KV::UI::KvQueuedDisplayEvents::install();
}
[[maybe_unused]] const bool s_installs_queued_display_events = (setPumpRoundHook(&installQueuedDisplayEvents), true);

class QueuedDisplayEventsEnvironment final : public ::testing::Environment
{
    void TearDown() override { KV::UI::KvQueuedDisplayEvents::uninstall(); }
};
[[maybe_unused]] auto* const s_queued_display_events =
    ::testing::AddGlobalTestEnvironment(new QueuedDisplayEventsEnvironment);

juce::int64 nextEventTime()
{
    s_last_event_time = std::max(juce::Time::currentTimeMillis(), s_last_event_time + 1);
    return s_last_event_time;
}

void sendMouse(juce::Component& component, juce::Point<int> position, juce::ModifierKeys modifiers,
               juce::int64 time = nextEventTime())
{
    s_last_event_time = std::max(s_last_event_time, time);
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;
    const auto in_peer = peer->globalToLocal(component.localPointToGlobal(position).toFloat());
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, in_peer, modifiers,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}
} // namespace

void moveMouse(juce::Component& component, juce::Point<int> position)
{
    sendMouse(component, position, juce::ModifierKeys());
    deliverPosted();
}

void clickMouse(juce::Component& component, juce::Point<int> position, juce::ModifierKeys modifiers)
{
    sendMouse(component, position, modifiers);
    sendMouse(component, position, modifiers.withFlags(juce::ModifierKeys::leftButtonModifier));
    sendMouse(component, position, modifiers.withoutMouseButtons());
    deliverPosted();
}

void clickMouse(juce::Component& component)
{
    clickMouse(component, component.getLocalBounds().getCentre());
}

void dragMouse(juce::Component& component, const std::vector<juce::Point<int>>& path, juce::ModifierKeys modifiers)
{
    if (path.empty())
        return;
    // Keyboard modifiers of mouse events come from the current modifiers.
    const auto previous = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = modifiers.withoutMouseButtons();
    const auto held = modifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
    sendMouse(component, path.front(), modifiers);
    // While the button is held the current modifiers carry it, as after a
    // real press: the framework then ignores the pointer crossing in or out
    // of the window (another window mapped under it), which would otherwise
    // end the drag with a release halfway.
    juce::ModifierKeys::currentModifiers = held;
    // The steps come a moment apart, as a hand moves.
    const juce::Component::SafePointer<juce::Component> dragged(&component);
    for (const auto& point : path)
    {
        sendMouse(component, point, held);
        pumpMessageLoopFor(std::chrono::milliseconds(5));
        if (dragged == nullptr)
        {
            juce::ModifierKeys::currentModifiers = previous;
            ADD_FAILURE() << "the dragged component was deleted before the release";
            return;
        }
    }
    juce::ModifierKeys::currentModifiers = modifiers.withoutMouseButtons();
    sendMouse(component, path.back(), modifiers.withoutMouseButtons());
    juce::ModifierKeys::currentModifiers = previous;
    deliverPosted();
}

void doubleClickMouse(juce::Component& component, juce::Point<int> position)
{
    const auto held = juce::ModifierKeys().withFlags(juce::ModifierKeys::leftButtonModifier);
    // The events carry the times of a quick double click, whatever the time
    // the first click's handling took: the framework counts two clicks as
    // one double click by their times. A press within twice the double-click
    // time of the press two before, at the same place, continues that
    // series: after an earlier click there these two would be its third and
    // fourth click (a tree ignores a third). They are dated after any such
    // series has ended.
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    juce::int64 time = std::max(nextEventTime(), mouse.getLastMouseDownTime().toMilliseconds() +
                                                     2 * juce::MouseEvent::getDoubleClickTimeout());
    sendMouse(component, position, juce::ModifierKeys(), time);
    for (int click = 0; click < 2; ++click)
    {
        sendMouse(component, position, held, time += 20);
        sendMouse(component, position, juce::ModifierKeys(), time += 20);
    }
    EXPECT_EQ(mouse.getNumberOfMultipleClicks(), 2) << "the framework did not take the clicks as a double click";
    deliverPosted();
}

void pressMouse(juce::Component& component, juce::Point<int> position)
{
    const auto held = juce::ModifierKeys().withFlags(juce::ModifierKeys::leftButtonModifier);
    sendMouse(component, position, juce::ModifierKeys());
    sendMouse(component, position, held);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withFlags(held.getRawFlags());
}

void releaseMouse(juce::Component& component, juce::Point<int> position)
{
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    sendMouse(component, position, juce::ModifierKeys());
    deliverPosted();
}

void turnMouseWheel(juce::Component& component, juce::Point<int> position, float delta_x, float delta_y)
{
    sendMouse(component, position, juce::ModifierKeys());
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;
    juce::MouseWheelDetails wheel;
    wheel.deltaX = delta_x;
    wheel.deltaY = delta_y;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    const auto in_peer = peer->globalToLocal(component.localPointToGlobal(position).toFloat());
    peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, in_peer, juce::Time::currentTimeMillis(),
                           wheel);
    deliverPosted();
}

void pressKey(juce::Component& component, const juce::KeyPress& key)
{
    component.grabKeyboardFocus();
    if (auto* peer = component.getPeer())
        peer->handleKeyPress(key);
    deliverPosted();
}

void typeText(juce::Component& component, const juce::String& text)
{
    component.grabKeyboardFocus();
    if (auto* peer = component.getPeer())
        for (const auto character : text)
            peer->handleKeyPress(juce::KeyPress(static_cast<int>(character), 0, character));
    deliverPosted();
}

bool clickThroughXServer(juce::Point<int> screen_position)
{
    const bool clicked = XServer::fakeClick(screen_position.x, screen_position.y);
    pumpMessageLoopFor(input_delivery_time);
    return clicked;
}

bool moveMouseThroughXServer(juce::Component& component, juce::Point<int> position)
{
    const auto on_screen = component.localPointToGlobal(position);
    const bool moved = XServer::fakeMotion(on_screen.x, on_screen.y);
    pumpMessageLoopFor(input_delivery_time);
    return moved;
}
bool focusWindow(juce::Component& window, bool component_focus)
{
    const bool focused = pumpMessageLoopUntil(
        [&window, component_focus]
        {
            auto* peer = window.getPeer();
            if (peer == nullptr)
                return false;
            if (!peer->isFocused())
                peer->grabFocus();
            return peer->isFocused() && (!component_focus || window.hasKeyboardFocus(true));
        });
    if (!focused)
        ADD_FAILURE() << "the window \"" << window.getName() << "\" never held the keyboard focus";
    return focused;
}

bool pressKeysThroughXServer(juce::Component& component, std::initializer_list<const char*> key_names)
{
    moveMouseThroughXServer(component, component.getLocalBounds().getCentre());
    // The X server sends the keys to the window that holds its focus: keys
    // sent before it does would go elsewhere. In the window they go to the
    // component with the framework's focus, or the modal one (an alert
    // window takes no focus of its own).
    if (!focusWindow(*component.getTopLevelComponent(), false))
        return false;
    component.grabKeyboardFocus();
    const bool pressed = XServer::fakeKeys(std::vector<const char*>(key_names));
    pumpMessageLoopFor(input_delivery_time);
    return pressed;
}

std::vector<juce::Component*> openPopupMenus()
{
    std::vector<juce::Component*> popups;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent(i)->getName() == "menu" && desktop.getComponent(i)->isShowing())
            popups.push_back(desktop.getComponent(i));
    return popups;
}

juce::Rectangle<int> menuTitleArea(juce::MenuBarComponent& bar, int index)
{
    const auto names = bar.getModel() != nullptr ? bar.getModel()->getMenuBarNames() : juce::StringArray();
    if (index < 0 || index >= names.size())
        return {};
    auto& look = bar.getLookAndFeel();
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += look.getMenuBarItemWidth(bar, i, names[i]);
    return {x, 0, look.getMenuBarItemWidth(bar, index, names[index]), bar.getHeight()};
}
} // namespace KV::Test
