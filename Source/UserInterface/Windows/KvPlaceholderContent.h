#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UserInterface/Common/KvPlaceholderTrace.h"

namespace KV::UI
{
// Base of a dialog content that is still empty: it only traces that it was built.
class KvPlaceholderContent : public juce::Component
{
public:
    explicit KvPlaceholderContent(const char* name) { tracePlaceholderCall(name); }
};
} // namespace KV::UI
