#pragma once

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/StateMachine/KvIStateMachineListener.h"
#include "UserInterface/Common/KvBusyProjectRetry.h"
#include "UserInterface/Common/KvTreeView.h"
#include "UserInterface/Common/KvUIComponent.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeBusyPress.h"

namespace KV::StateMachine
{
class KvIStateMachine;
}

namespace KV::UI
{
class KvTracksTreeViewItemRoot;

// The tree of sides and tracks. Its items are built from the project and
// thrown away and built again after every change; the selection is carried
// over by the ids of the selected sides and tracks. While sides or tracks
// are being changed it holds an empty read-only root, so nothing refers to
// data that the change moves or frees. Audio files and folders dropped on it
// become tracks; track rows are dragged inside it. A row pressed while a run
// keeps the tree disabled is chosen all the same, and shown when the run
// ends; a row pressed where it stood before a change took the rows away is
// chosen once it is back, and the user is told when it is gone.
class KvTracksTreeView : public KvTreeView,
                         public KvUIComponent,
                         public KV::StateMachine::KvIStateMachineListener,
                         public KV::Messaging::KvMessageListener<KvTracksTreeView>
{
public:
    using MessageEffectSettingsChanged =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::EffectSettingsChanged, KV::Messaging::KvMessageEmptyPayload>;

    KvTracksTreeView();
    ~KvTracksTreeView() override;

    void handleMessageEffectSettingsChanged(MessageEffectSettingsChanged& message);
    // Marks the current side's row; returns its index (-1 while the project is busy).
    int updateCurrentSide();

    void StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;
    void StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event) override;

    bool keyPressed(const juce::KeyPress& key) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // Moves the playhead to a track's start. On another side than the
    // current one it waits for the side switch: before it, the old side's
    // length would limit the position.
    void moveTrackPlayhead(int sideIndex, int startSample);

    // The supported audio files among the dropped entries, folders searched.
    static void collectDroppedFiles(juce::Array<juce::File>& files);

    bool isFileDragActive() const noexcept { return m_file_drag_active; }

    // The component an item made for its row while the row is on screen,
    // else null. The framework wraps it in a row component of its own.
    static juce::Component* getRowComponent(const juce::TreeView& tree, const juce::TreeViewItem* item);

private:
    juce::Uuid getItemId(juce::TreeViewItem* item);
    void saveSelection(juce::TreeViewItem* parent, juce::Array<juce::Uuid>& ids);
    void restoreSelection(juce::TreeViewItem* parent, const juce::Array<juce::Uuid>& ids);
    void rebuild();
    void scheduleRebuild();
    void selectItemAt(int y, bool onlyWhenUnselected);
    void chooseRowPressedWhileBusy(juce::Point<int> position);
    void rememberWithheldRows(juce::TreeViewItem* parent);
    void chooseRowPressedWhileWithheld();

    struct PendingPlayhead
    {
        int side_index;
        int start_sample;
    };

    KV::StateMachine::KvIStateMachine* m_state_machine;
    bool m_file_drag_active = false;
    juce::Array<juce::Uuid> m_selected_item_ids;
    // In DiscLayout between its entry and its exit: only then may the items
    // be built from the project.
    bool m_in_disc_layout = false;
    // The root holds none of the project's items: it was swapped for an
    // empty one when DiscLayout was left, or the project was busy.
    bool m_rebuild_due = false;
    std::optional<PendingPlayhead> m_pending_playhead;
    // Where the rows stood when a change took them away, and the side or
    // track pressed there since.
    struct WithheldRow
    {
        juce::Rectangle<int> area;
        juce::Uuid id;
    };
    std::vector<WithheldRow> m_withheld_rows;
    juce::Uuid m_chosen_while_withheld = juce::Uuid::null();
    KvTracksTreeBusyPress m_busy_press;
    // Last: a pending rebuild goes before anything it reads.
    KvBusyProjectRetry m_rebuild_retry;
};
} // namespace KV::UI
