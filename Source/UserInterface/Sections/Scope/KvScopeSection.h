/*
 * Ties the scope view to its buttons, the stored settings and the project state. The section owns
 * the view and the buttons as members and reaches the command handler and project state through
 * plain pointers. Messages and notifications lead to a fresh update of the view, while the command
 * handlers change a setting or the view directly. The constructor sets up all these connections
 * and the destructor ends them, so callbacks arrive only in between.
 */
#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/ProjectData/ApplicationSettings/KvGeneralSettings.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"
#include "Infrastructure/Common/KvCommandIdentifier.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Sections/Scope/KvScopeGLComponent.h"

namespace KV::ProjectHandling
{
class KvIProjectState;
}

namespace KV::UI
{
class KvICommandHandler;

// The "Microscope" panel: a title row with the zoom, ruler, details and
// legend buttons over the scope view. Keeps the scope settings, the view and
// the ticks of the scope commands in step. Message thread only.
class KvScopeSection : public juce::Component,
                       public KvUIComponent,
                       public KV::Messaging::KvMessageListener<KvScopeSection>,
                       public KV::Data::KvProjectDataChangeNotificationClient<KvScopeSection>,
                       public KV::StateMachine::KvIStateMachineListener
{
public:
    using ApplicationSettingsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ApplicationSettingsChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;
    using AnalysisSettingsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::AnalysisSettingsChanged,
                                 KV::Messaging::KvMessagePayloadSettingsChanged>;
    using ProjectStateFlagsChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectStateFlagsChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;

    // Shows the initial state even if the project is locked, and registers the object itself as a
    // listener.
    KvScopeSection();
    ~KvScopeSection() override;

    // Copying is ruled out because listeners are registered by the object's address.
    KvScopeSection(const KvScopeSection&) = delete;
    KvScopeSection& operator=(const KvScopeSection&) = delete;

    // Called on every timer tick while shown; nothing while disabled.
    void update();

    // Reads all scope settings again and applies them together; if the project is busy, nothing is
    // applied.
    void handleMessageApplicationSettingsChanged(const ApplicationSettingsChangedMessage& message);
    void handleMessageAnalysisSettingsChanged(const AnalysisSettingsChangedMessage& message);
    // Decides from the flags whether the groove warning is shown, then renews the vertices.
    void handleMessageProjectStateFlagsChanged(const ProjectStateFlagsChangedMessage& message);

    // Moves on to the next of three zoom factors and stores it.
    void handleCommandAnalysisToggleScopeZoom();
    void handleCommandAnalysisToggleScopeRuler();
    // Leaves the settings alone, unlike its neighbours.
    void handleCommandAnalysisCenterScopeRuler();
    // Switches the details on or off.
    void handleCommandAnalysisParameterWindow();
    void handleCommandAnalysisToggleScopeLegend();

    void paint(juce::Graphics& g) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void resized() override;

    // Reacts to a change of the analysis parameter and ignores everything else.
    void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) override;
    KV::Data::KvNotificationProfile::EntryList getNotificationRegistrations() override;
    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    // Leaving a state needs no work, since the view is refreshed on entry.
    void StateExit(StateMachineClient::StateId, StateMachineClient::EventPtr) override {}

    const KvScopeGLComponent& getScopeView() const noexcept { return m_scope_view; }
    KvScopeGLComponent& getScopeView() noexcept { return m_scope_view; }
    const juce::Label& getTitleLabel() const noexcept { return m_title_label; }

private:
    using ShowItem = KV::Data::KvSettingsFlagItem KV::Data::KvGeneralSettings::*;
    // Flips one item in the view and stores it; if it cannot be stored, the view goes back to what
    // it was. The item is passed as a member pointer so that one method serves all three flags.
    void toggleShown(KvCommandIdentifier command, void (KvScopeGLComponent::*show)(bool), ShowItem item);
    // Asks the project state each time, so no copy here can grow stale.
    KV::Data::KvAnalysisParameter getAnalysisParameter() const;

    // Both pointers are fetched once in the constructor and are not deleted here. They are used
    // without a null check, so the interfaces must be registered before a section is made and
    // outlive it.
    KvICommandHandler* m_command_handler = nullptr;
    KV::ProjectHandling::KvIProjectState* m_project_state = nullptr;
    KvScopeGLComponent m_scope_view;
    KvDrawableButton m_zoom_button;
    KvDrawableButton m_ruler_button;
    KvDrawableButton m_details_button;
    KvDrawableButton m_legend_button;
    juce::Label m_title_label;
};
} // namespace KV::UI
