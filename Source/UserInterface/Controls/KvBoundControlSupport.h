#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Components/ProjectData/Typewrapper/OrliskChangeTypes.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"

namespace KV::UI
{
// The name label of a bound control: the item's translated name, no border.
template <class Item>
void setUpNameLabel(juce::Component& owner, juce::Label& label, const Item& item)
{
    owner.addAndMakeVisible(label);
    label.setText(KV::Resources::translateEnum(item.getItemId()), juce::dontSendNotification);
    label.setBorderSize(juce::BorderSize<int>(0));
}

// A user's edit: stored with a report of source Setter under the action that
// was current when the control was built.
template <class Item, class Value>
bool writeAsUser(Item& item, const Value& value, KV::Data::KvNotificationAction action)
{
    KV::Data::KvNotificationChangeInfo scope(action);
    return item.set(value, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                    Orlisk::Typewrapper::ChangeSource::Setter);
}
// A rotary control's write: a final one is reported as the user's edit, one
// made while dragging is stored without a report. False when refused.
template <class Item, class Value>
bool writeRotaryValue(Item& item, const Value& value, bool final, KV::Data::KvNotificationAction action)
{
    if (final)
        return writeAsUser(item, value, action);
    return item.set(value, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
}
} // namespace KV::UI
