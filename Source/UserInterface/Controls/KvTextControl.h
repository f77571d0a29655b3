#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataType.h"
#include "UserInterface/Common/KvUIComponent.h"

namespace KV::UI
{
// A text value as a name and a multi-line editor. When the editor loses the
// focus (Escape gives it away), a text that differs from the one shown
// before is written (Setter, the action current at construction). It takes
// no project-data lock: owners bind it to their own working copy, never to
// live shared data.
class KvTextControl : public juce::Component, public KvUIComponent
{
public:
    explicit KvTextControl(KV::Data::KvProjectDataType<std::string>& item);
    ~KvTextControl() override;

    void resized() override;

    juce::TextEditor& editor() { return m_editor; }
    const juce::Label& nameLabel() const { return m_name_label; }

private:
    void commit();

    KV::Data::KvProjectDataType<std::string>& m_data;
    juce::Label m_name_label;
    juce::TextEditor m_editor;
    KV::Data::KvNotificationAction m_notification_action;
    // The text last read or written: an unchanged field writes nothing.
    juce::String m_shown_text;
};
} // namespace KV::UI
