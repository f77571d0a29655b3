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
};
} // namespace KV::UI
