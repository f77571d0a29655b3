#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
// The groove scope of the main window. Its commands only trace their call so far.
class KvScopeSection final : public juce::Component
{
public:
    KvScopeSection() { setName("KvScopeSection"); }

    // Redraws the scope with the current analysis parameter while it shows.
    void update() { tracePlaceholderCall("KvScopeSection::update"); }

    void handleCommandAnalysisToggleScopeZoom()
    {
        tracePlaceholderCall("KvScopeSection::handleCommandAnalysisToggleScopeZoom");
    }
    void handleCommandAnalysisToggleScopeRuler()
    {
        tracePlaceholderCall("KvScopeSection::handleCommandAnalysisToggleScopeRuler");
    }
    void handleCommandAnalysisCenterScopeRuler()
    {
        tracePlaceholderCall("KvScopeSection::handleCommandAnalysisCenterScopeRuler");
    }
    void handleCommandAnalysisParameterWindow()
    {
        tracePlaceholderCall("KvScopeSection::handleCommandAnalysisParameterWindow");
    }
    void handleCommandAnalysisToggleScopeLegend()
    {
        tracePlaceholderCall("KvScopeSection::handleCommandAnalysisToggleScopeLegend");
    }

    void paint(juce::Graphics& g) override
    {
        g.setColour(juce::Colours::grey);
        g.drawRect(getLocalBounds());
        g.drawText(getName(), getLocalBounds(), juce::Justification::centred, true);
    }
};
} // namespace KV::UI
