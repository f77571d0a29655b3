#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvControlChangeNotifier.h"
#include "UserInterface/Controls/KvSwitchButton.h"

namespace KV::UI
{
// A bool value as a name and a slide switch, with "On"/"Off" when asked.
// Reads the value once; a click writes it (Setter, the notification action
// current at construction), then calls the listeners. It takes no
// project-data lock: owners bind it to their own working copy, never to live
// shared data.
class KvSwitchControl : public juce::Component, public KvUIComponent, public KvControlChangeNotifier
{
public:
    KvSwitchControl(KV::Data::KvProjectDataType<bool>& item, bool showState, int stateOffset);
    ~KvSwitchControl() override;

    void setLabelText(const juce::String& text);
    void resized() override;

    // For tests and screenshots.
    KvSwitchButton& switchButton() { return m_switch_button; }
    const juce::Label& stateLabel() const { return m_state_label; }
    const juce::Label& nameLabel() const { return m_name_label; }

private:
    void showStateText(bool on);

    KV::Data::KvProjectDataType<bool>& m_data;
    int m_state_offset;
    bool m_show_state;
    juce::Label m_name_label;
    juce::Label m_state_label;
    KvSwitchButton m_switch_button;
    KV::Data::KvNotificationAction m_notification_action;
};
} // namespace KV::UI
