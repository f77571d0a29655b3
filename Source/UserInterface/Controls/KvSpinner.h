#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A busy overlay: an endless progress bar with "Updating…" under it on a
// darkened ground. The owner shows, hides and places it.
class KvSpinner : public juce::Component, public KvUIComponent
{
public:
    KvSpinner();
    ~KvSpinner() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    double m_progress = -1.0;
    juce::ProgressBar m_progress_bar{m_progress};
    juce::Label m_label;
};
} // namespace KV::UI
