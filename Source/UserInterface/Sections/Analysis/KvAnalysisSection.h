/*
 * Declares a panel that three kinds of event can reach, each through its own base class:
 * notifications of changed project data, entry to and exit from application states, and a message
 * that the application settings changed. The child components are held by value, so they are built
 * and destroyed with the panel, while the command handler and the project state are only pointed
 * to. The accessors hand out references into the panel, which stay valid only while it exists.
 */
#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvDrawable.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Sections/Analysis/KvAnalysisListBoxModel.h"

namespace KV::ProjectHandling
{
class KvIProjectState;
}

namespace KV::UI
{
// A forward declaration is enough here because the class stores only a pointer; code that calls
// through it needs the full header.
class KvICommandHandler;

// The panel that lists the current side's warnings and errors for the
// analysis parameter selected for display, with their counts, a button to
// the analysis settings and a hint that explains an empty list. It reads
// project data only on the message thread under a read try-lock.
class KvAnalysisSection : public juce::Component,
                          public KvUIComponent,
                          public KV::StateMachine::KvIStateMachineListener,
                          public KV::Messaging::KvMessageListener<KvAnalysisSection>,
                          public KV::Data::KvProjectDataChangeNotificationClient<KvAnalysisSection>
{
public:
    using MessageApplicationSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationSettingsChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;

    KvAnalysisSection();
    ~KvAnalysisSection() override;

    void paint(juce::Graphics& g) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void resized() override;

    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr data) override;
    // The entries returned here decide which changes arrive in projectDataItemChanged, so showing
    // a further kind of project data needs an entry here too.
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    void update();
    void updateErrorCountLabels();
    // The message has an empty payload: it says that settings changed, not which ones, so the new
    // values must be fetched elsewhere.
    void handleMessageApplicationSettingsChanged(const MessageApplicationSettingsChanged& message);

    // For tests.
    const juce::Label& titleLabel() const noexcept { return m_title_label; }
    const juce::Label& hintLabel() const noexcept { return m_hint_label; }
    const juce::Label& warningCountLabel() const noexcept { return m_warning_count_label; }
    const juce::Label& errorCountLabel() const noexcept { return m_error_count_label; }
    const KvDrawable& warningIcon() const noexcept { return m_warning_icon; }
    const KvDrawable& errorIcon() const noexcept { return m_error_icon; }
    // Returned non-const, like the list box and its model below, so that a caller can operate it;
    // the labels and icons above can only be read.
    juce::Button& settingsButton() noexcept { return m_settings_button; }
    juce::ListBox& listBox() noexcept { return m_list_box; }
    KvAnalysisListBoxModel& listBoxModel() noexcept { return m_list_box_model; }

private:
    // Both pointers are null until assigned, so nothing may call through them before that.
    KvICommandHandler* m_command_handler = nullptr;
    KV::ProjectHandling::KvIProjectState* m_project_state = nullptr;
    juce::Label m_title_label;
    juce::Label m_hint_label;
    juce::Label m_warning_count_label;
    juce::Label m_error_count_label;
    KvDrawableButton m_settings_button;
    KvDrawable m_warning_icon{2};
    KvDrawable m_error_icon{3};
    juce::ListBox m_list_box;
    // Members are destroyed in reverse order, so the model goes before m_list_box. A juce::ListBox
    // keeps a plain pointer to its model and does not own it.
    KvAnalysisListBoxModel m_list_box_model;
};
} // namespace KV::UI
