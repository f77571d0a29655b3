/*
 * Ties one tick box to its row index: a click and a set from code end in the same state callback,
 * which the list model uses to store the tick.
 */
#include "UserInterface/Windows/TestDialog/OptionListBoxItem.h"

namespace KV::UI
{
OptionListBoxItem::OptionListBoxItem(const juce::String& name, int index, bool initialState)
    : m_index(index), m_button(name)
{
    m_button.setTitle(name);
    // The state callback is still empty here, as the owner assigns it after construction, so the
    // initial state is not reported.
    m_button.setToggleState(initialState, juce::dontSendNotification);
    m_button.onClick = [this] {
        if (m_state_callback)
            m_state_callback(m_index, m_button.getToggleState());
    };
    addAndMakeVisible(m_button);
}

OptionListBoxItem::~OptionListBoxItem() = default;

void OptionListBoxItem::paint(juce::Graphics& g)
{
    g.fillRect(getLocalBounds().reduced(2));
}

void OptionListBoxItem::resized()
{
    m_button.setBounds(getLocalBounds());
}

void OptionListBoxItem::setOptionState(bool state)
{
    m_button.setToggleState(state, juce::dontSendNotification);
    if (m_state_callback)
        m_state_callback(m_index, m_button.getToggleState());
}

void OptionListBoxItem::setFocusCallback(std::function<void()> callback)
{
    m_button.m_focus_callback = std::move(callback);
}
} // namespace KV::UI
