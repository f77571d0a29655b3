#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadCommandIdAndBoolList.h"
#include "Infrastructure/Messaging/KvMessagePayloadRunLevel.h"
#include "Infrastructure/Messaging/KvMessagePayloadSelectItem.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Controls/KvDrawableButton.h"
#include "UserInterface/Controls/KvSpinner.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeView.h"

namespace KV::ProjectHandling
{
class KvIProjectState;
}

namespace KV::UI
{
// The "Tracks" panel: a title row with three command buttons over the tree
// of sides and tracks, a hint while the project has no tracks and a busy
// overlay while tracks are added. It keeps the tracklist commands enabled as
// the state, the project and the selection allow, switches the current side
// with the selection, and handles the tracklist commands by posting
// state-machine events or by handing them to the rows.
class KvTracksSection : public juce::Component,
                        public KvUIComponent,
                        public KV::StateMachine::KvIStateMachineListener,
                        public KV::Messaging::KvMessageListener<KvTracksSection>
{
public:
    using KvMessageTrackSelectionChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::TrackSelectionChanged, KV::Messaging::KvMessageEmptyPayload>;
    using KvMessageRunLevelChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RunLevelChanged, KV::Messaging::KvMessagePayloadRunLevel>;
    using KvMessageSelectItem =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::SelectItem, KV::Messaging::KvMessagePayloadSelectItem>;
    using KvMessageRemoveSelectedItems =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::RemoveSelectedItems, KV::Messaging::KvMessageEmptyPayload>;
    using KvMessageChangeCommandsEnabled =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ChangeCommandsEnabled,
                                 KV::Messaging::KvMessagePayloadCommandIdAndBoolList>;

    KvTracksSection();
    ~KvTracksSection() override;

    void paint(juce::Graphics& g) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void resized() override;

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    void handleStateDiscLayout();
    void handleMessageTrackSelectionChanged(const KvMessageTrackSelectionChanged& message);
    void handleMessageRunLevelChanged(const KvMessageRunLevelChanged& message);
    void handleMessageSelectItem(KvMessageSelectItem& message);
    void handleMessageRemoveSelectedItems(const KvMessageRemoveSelectedItems& message);

    void handleCommandAddSide();
    void handleCommandAddTracks();
    void handleCommandDeleteItems();
    void handleCommandEditTitle();
    void handleCommandShowEffects();
    void handleCommandSelectAllTracks();

    // For tests and screenshots.
    KvTracksTreeView& treeView() noexcept { return m_tree_view; }
    juce::Label& titleLabel() noexcept { return m_title_label; }
    juce::Label& emptyListHint() noexcept { return m_empty_list_hint; }
    KvSpinner& spinner() noexcept { return m_spinner; }
    KvDrawableButton& addTracksButton() noexcept { return m_add_tracks_button; }
    KvDrawableButton& addSideButton() noexcept { return m_add_side_button; }
    KvDrawableButton& deleteItemsButton() noexcept { return m_delete_items_button; }

private:
    void setUpButtons();
    void scheduleDiscLayoutRetry();
    // The commands and the current side follow the selected rows.
    void followSelection();
    // Delete, edit title and show effects, as the selected rows allow them.
    void addSelectionCommands(KV::Messaging::KvMessagePayloadCommandIdAndBoolList& payload, int sides,
                              bool in_disc_layout) const;

    KV::ProjectHandling::KvIProjectState* m_project_state;
    KV::StateMachine::KvIStateMachine* m_state_machine;
    juce::Label m_title_label;
    juce::Label m_empty_list_hint;
    KvTracksTreeView m_tree_view;
    KvSpinner m_spinner;
    KvDrawableButton m_add_tracks_button;
    KvDrawableButton m_add_side_button;
    KvDrawableButton m_delete_items_button;
    bool m_buttons_set_up = false;
    bool m_in_disc_layout = false;
    // Last: a pending retry goes before anything it reads.
    KvBusyProjectRetry m_disc_layout_retry;
    KvBusyProjectRetry m_selection_retry;
};
} // namespace KV::UI
