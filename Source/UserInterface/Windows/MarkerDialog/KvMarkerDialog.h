#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// Asks whether the cue-point markers of a broadcast-wave file are used: a
// title and the buttons No, No for all, Yes and Yes for all. The answer is
// the modal result of the dialog window that hosts it (1 for the Yes
// buttons, 2 for the No buttons); it stores nothing itself.
class KvMarkerDialog : public juce::Component, public KvUIComponent
{
public:
    KvMarkerDialog();
    ~KvMarkerDialog() override;

    // Ends the modal state of the nearest enclosing dialog window; without
    // one nothing happens.
    void closeWithResult(int result);

    // Draws nothing: the host window's background shows through.
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::TextButton m_yes_button;
    juce::TextButton m_no_button;
    juce::TextButton m_yes_for_all_button;
    juce::TextButton m_no_for_all_button;
    juce::Label m_title_label;
};
} // namespace KV::UI
