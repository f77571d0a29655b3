/*
 * Binds a bool item to a name, a slide switch and an optional state text. The item is read at
 * construction; after that control flows from the switch's click handler to the state text, the
 * item and the listeners, in that order. The layout depends on whether the state text is shown.
 */
#include "UserInterface/Controls/KvSwitchControl.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Controls/KvBoundControlSupport.h"

namespace KV::UI
{
KvSwitchControl::KvSwitchControl(KV::Data::KvProjectDataType<bool>& item, bool showState, int stateOffset)
    : m_data(item),
      m_state_offset(stateOffset),
      m_show_state(showState),
      m_notification_action(KV::Data::KvNotificationChangeInfo::getCurrentAction())
{
    setUpNameLabel(*this, m_name_label, m_data);
    addAndMakeVisible(m_switch_button);
    // Set without a notification, so showing the initial value does not run the click path.
    m_switch_button.setToggleState(m_data.get(), juce::dontSendNotification);
    m_switch_button.onClick = KV::ErrorHandling::KvTryCatchWrappedCallable([this] {
        // The button has already toggled when onClick runs, so this is the new state.
        const bool on = m_switch_button.getToggleState();
        showStateText(on);
        // Written before the listeners are called, so a listener that reads the item finds the new
        // value.
        writeAsUser(m_data, on, m_notification_action);
        notifyListeners(this);
    });
    if (m_show_state)
    {
        addAndMakeVisible(m_state_label);
        m_state_label.setJustificationType(juce::Justification::centredRight);
        m_state_label.setBorderSize(juce::BorderSize<int>(0));
        showStateText(m_data.get());
    }
}

KvSwitchControl::~KvSwitchControl() = default;

void KvSwitchControl::showStateText(bool on)
{
    // The click handler calls this in either case; without a state text the label was never added
    // and stays untouched.
    if (!m_show_state)
        return;
    m_state_label.setColour(juce::Label::textColourId, styleColour(on ? 1 : 25));
    m_state_label.setText(on ? "On" : "Off", juce::dontSendNotification);
}

void KvSwitchControl::setLabelText(const juce::String& text)
{
    m_name_label.setText(text, juce::dontSendNotification);
}

void KvSwitchControl::resized()
{
    const int w14 = static_cast<int>(styleDimension(14));
    // The name label spans the whole control; switch and state text lie over its right part.
    KvLayout::relative(this, m_name_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge | KvLayout::EqualSize, 0,
                       0);
    m_switch_button.setSize(w14, getHeight());
    if (m_show_state)
    {
        m_state_label.setSize(static_cast<int>(styleDimension(18)), getHeight());
        KvLayout::relative(this, m_state_label, KvLayout::AlignRightEdge | KvLayout::AlignTopEdge,
                           static_cast<float>(m_state_offset), 0);
        // The switch hangs on the left edge of the state label, so that label must be sized and
        // placed first.
        KvLayout::relative(m_state_label, m_switch_button, KvLayout::AttachLeft | KvLayout::AlignTopEdge, 0, 0);
        return;
    }
    KvLayout::relative(this, m_switch_button, KvLayout::AlignRightEdge | KvLayout::AlignTopEdge, 0, 0);
}
} // namespace KV::UI
