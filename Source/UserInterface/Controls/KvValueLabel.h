#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// The value field of bound controls: the look and feel gives it no text-box
// background, and its in-place editor no indents.
class KvValueLabel : public juce::Label, public KvUIComponent
{
public:
    KvValueLabel();
    ~KvValueLabel() override;
};
} // namespace KV::UI
