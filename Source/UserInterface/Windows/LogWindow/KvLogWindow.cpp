/*
 * Sets the look of a read-only code editor once, in the constructor, and stretches it over the
 * whole component at every resize.
 */
#include "UserInterface/Windows/LogWindow/KvLogWindow.h"

namespace KV::UI
{
KvLogWindow::KvLogWindow()
{
    addAndMakeVisible(m_editor, -1);
    m_editor.setFont(styleFont(5));
    m_editor.setColour(juce::CodeEditorComponent::defaultTextColourId, juce::Colours::black);
    m_editor.setColour(juce::CodeEditorComponent::highlightColourId, styleColour(2).withAlpha(0.4f));
    m_editor.setColour(juce::CodeEditorComponent::backgroundColourId, juce::Colours::white);
    m_editor.setColour(juce::CodeEditorComponent::lineNumberBackgroundId, styleColour(4));
    m_editor.setColour(juce::CodeEditorComponent::lineNumberTextId, styleColour(2));
    // Blocks typing in the editor only; code can still change the document behind it.
    m_editor.setReadOnly(true);
}

KvLogWindow::~KvLogWindow() = default;

void KvLogWindow::resized()
{
    m_editor.setBounds(getLocalBounds());
}
} // namespace KV::UI
