#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A round tick box with its text beside it; a plain click toggles it. Given
// width 0 it sizes itself to box, gap and text at its next layout.
class KvToggleButton : public juce::Button, public KvUIComponent
{
public:
    explicit KvToggleButton(const juce::String& text);
    ~KvToggleButton() override;

    void setText(const juce::String& text);
    void setFont(const juce::Font& font);
    juce::String getText() const { return m_label.getText(); }

    void resized() override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Label m_label;
};
} // namespace KV::UI
