#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A read-only code editor with line numbers over a text document, in a
// monospaced font, dark text on a white page, filling the whole component.
class KvLogWindow : public juce::Component, public KvUIComponent
{
public:
    KvLogWindow();
    ~KvLogWindow() override;

    void resized() override;

private:
    juce::CodeDocument m_document;
    juce::CodeEditorComponent m_editor{m_document, nullptr};
};
} // namespace KV::UI
