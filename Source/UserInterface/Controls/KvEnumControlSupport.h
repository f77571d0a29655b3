#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Controls/KvBoundControlSupport.h"

namespace KV::UI
{
// The radio group of the buttons of one radio or segmented control.
inline constexpr int enum_control_radio_group = 100;

// The position of the item's current value in its pool, or -1.
template <class Item>
int currentPoolIndex(const Item& item)
{
    const auto& pool = item.getValuePool();
    const auto current = item.get();
    for (std::size_t i = 0; i < pool.size(); ++i)
        if (pool[i] == current)
            return static_cast<int>(i);
    return -1;
}

// Writes pool entry `index` as the user's choice; a position no longer in
// the pool writes nothing.
template <class Item>
void writePoolEntry(Item& item, int index, KV::Data::KvNotificationAction action)
{
    const auto pool = item.getValuePool();
    if (index < 0 || static_cast<std::size_t>(index) >= pool.size())
        return;
    writeAsUser(item, pool[static_cast<std::size_t>(index)], action);
}

// Makes the buttons of a radio or segmented control: one per pool entry, in
// one radio group, each writing its entry when it is switched on; the
// current value's button on (the first when the value is not in the pool).
template <class Item, class Button, class Make>
void buildPoolButtons(juce::Component& owner, Item& item, juce::OwnedArray<Button>& buttons,
                      KV::Data::KvNotificationAction action, Make make)
{
    const auto pool = item.getValuePool();
    for (std::size_t i = 0; i < pool.size(); ++i)
    {
        Button* button = make(KV::Resources::translateEnum(pool[i]), static_cast<int>(i), static_cast<int>(pool.size()));
        button->setClickingTogglesState(true);
        button->setRadioGroupId(enum_control_radio_group);
        const int index = static_cast<int>(i);
        button->onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([&item, button, index, action] {
            // The button the group has just switched off is called too.
            if (button->getToggleState())
                writePoolEntry(item, index, action);
        });
        owner.addAndMakeVisible(button);
        buttons.add(button);
    }
    const int current = currentPoolIndex(item);
    if (!buttons.isEmpty())
        buttons[current < 0 ? 0 : current]->setToggleState(true, juce::dontSendNotification);
}
} // namespace KV::UI
