#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include <type_traits>

#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvBoundControlSupport.h"
#include "UserInterface/Controls/KvDisplayUnit.h"
#include "UserInterface/Controls/KvControlChangeNotifier.h"
#include "UserInterface/Controls/KvRotaryKnob.h"
#include "UserInterface/Controls/KvValueLabel.h"

namespace KV::UI
{
// The row of the rotary controls: name, knob, value field and unit. The
// templates over item and display unit supply what a knob position and a
// typed number mean; both run inside the try/catch wrapper.
class KvRotaryRow : public juce::Component, public KvUIComponent, public KvControlChangeNotifier
{
public:
    ~KvRotaryRow() override;

    void setUnitText(const juce::String& text);
    void resized() override;

    double getShownValue() const noexcept { return m_value; }
    KvRotaryKnob& knob() { return m_knob; }
    KvValueLabel& valueLabel() { return m_value_label; }
    const juce::Label& nameLabel() const { return m_name_label; }
    juce::Label& nameLabel() { return m_name_label; }
    const juce::Label& unitLabel() const { return m_unit_label; }

protected:
    KvRotaryRow(const juce::String& name, const char* unit_key, int decimals, int value_label_width,
                int unit_label_width);

    // Shows and writes the value at the knob position; returns the position to show.
    virtual double applyPosition(double position, bool final) = 0;
    // Applies a typed number (display unit); the value field's text changed.
    virtual void applyTyped(double shown) = 0;

    // Shows m_value: whole numbers (halves to even) or fixed decimals.
    void updateValueLabel();
    void notifyChanged() { notifyListeners(this); }

    // Writes the item (a final write reported); an integer item then shows
    // what it holds, the number truncated. False when refused.
    template <class Unit, class Item>
    bool writeItem(Item& item, const typename Item::ValueType& value, bool final)
    {
        const bool stored = writeRotaryValue(item, value, final, m_notification_action);
        if constexpr (std::is_integral_v<typename Item::ValueType>)
            if (stored)
                m_value = Unit::toDisplay(kvNumber(item.get()));
        return stored;
    }

    double m_value = 0.0;
    KV::Data::KvNotificationAction m_notification_action;

private:
    int m_decimals;
    int m_value_label_width;
    int m_unit_label_width;
    juce::String m_unit_text;
    KvRotaryKnob m_knob;
    juce::Label m_name_label;
    KvValueLabel m_value_label;
    juce::Label m_unit_label;
    // The text the field showed before an edit: the same text again writes nothing.
    juce::String m_shown_text;
};
} // namespace KV::UI
