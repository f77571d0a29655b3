#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Common/KvStringConverter.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDisplayUnit.h"

namespace KV::UI
{
// A read-only line of parameter name, value and unit.
class KvParameterLabel : public juce::Component, public KvUIComponent
{
public:
    KvParameterLabel();
    ~KvParameterLabel() override;

    void setParameterName(const juce::String& name);

    // Decimals 0 or less: the nearest whole number, halves away from zero.
    template <class U>
    void setValue(int decimals, U value)
    {
        setValueText(decimals, kvNumber(value), KvDisplayUnit<U>::key);
    }

    void resized() override;

private:
    void setValueText(int decimals, double number, const char* unit_key);

    juce::Label m_name_label;
    juce::Label m_value_label;
    juce::Label m_unit_label;
};
} // namespace KV::UI
