#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace KV::UI
{
// A combo box whose list, once closed, leaves nothing painted on our windows
// beneath it: they repaint the area at once instead of at the next X event
// (KvUncoveredArea).
class KvComboBox final : public juce::ComboBox
{
public:
    void showPopup() override;
};
} // namespace KV::UI
