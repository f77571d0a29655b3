/*
 * Builds the tree's rows from the project and swaps the whole root when the state machine or a
 * message reports a change. StateExit saves the selected ids and, for events that alter sides or
 * tracks, notes where the rows stood and installs an empty root. StateEntry, or a timed retry,
 * then runs rebuild, which puts the selection back by id. While m_rebuild_due is set the root
 * holds no project items, so presses are matched against the remembered rectangles. Return and
 * file drops post events instead of changing the project here.
 */
#include "UserInterface/Sections/Tracks/KvTracksTreeView.h"

#include "Components/AudioController/KvIAudioController.h"
#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemRoot.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemSide.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemTrack.h"
#include "UserInterface/Windows/ProgressWindow/KvProgressBar.h"
#include "Utilities/KvAssertUtils.h"

#include <utility>

namespace KV::UI
{
namespace
{
using StateMachineClient::EventId;
using StateMachineClient::StateId;

// A busy project-data lock is tried again after this long.
constexpr int tree_retry_delay_ms = 50;

bool hasNoModifierKey(const juce::KeyPress& key)
{
    // JUCE maps Command to Ctrl except on macOS, where they are two separate keys, so both are
    // tested.
    const auto modifiers = key.getModifiers();
    return !modifiers.isShiftDown() && !modifiers.isCtrlDown() && !modifiers.isAltDown() &&
           !modifiers.isCommandDown();
}

// Leaving DiscLayout for these, sides or tracks change or are replaced.
bool changesSidesOrTracks(EventId event)
{
    // An event missing from this list leaves the old items standing through the change, so one
    // that moves or frees sides or tracks has to be added.
    switch (event)
    {
    case EventId::AddTracks:
    case EventId::AddSide:
    case EventId::RemoveSides:
    case EventId::RemoveTracks:
    case EventId::MoveTracks:
    case EventId::NewProject:
    case EventId::LoadProject:
        return true;
    default:
        return false;
    }
}

// DiscLayout: true; the processing states: false; anything else is reported.
bool isDiscLayout(StateId state)
{
    switch (state)
    {
    case StateId::DiscLayout:
        return true;
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing:
        return false;
    default:
        // The negated string literal is false, so reaching this line fires the assertion and shows
        // the text. A new state needs its own case above.
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        return false;
    }
}

using MessageShowMessageBox =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ShowMessageBox, KV::Messaging::KvMessagePayloadShowMessageBox>;

// The window a run shows its progress in.
bool isProgressWindow(const juce::Component& window)
{
    // Searches depth first, since the bar may sit inside nested containers. The window itself is
    // not tested, just what lies below it.
    for (auto* child : window.getChildren())
        if (dynamic_cast<const KvProgressBar*>(child) != nullptr || isProgressWindow(*child))
            return true;
    return false;
}

bool isSupportedAudioFile(const juce::File& file)
{
    // The existence test comes with the extension test so that a folder named like an audio file,
    // say "take.wav", is refused.
    return file.existsAsFile() && file.hasFileExtension(KvAudioFileReader::SupportedFileExtensions);
}
} // namespace

KvTracksTreeView::KvTracksTreeView()
    : KvTreeView(juce::String()),
      m_state_machine(InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>()),
      m_busy_press(*this, [this](juce::Point<int> position) { chooseRowPressedWhileBusy(position); }),
      m_rebuild_retry(tree_retry_delay_ms)
{
    KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvTracksTreeView::handleMessageEffectSettingsChanged);
    // Asked here because StateEntry and StateExit, which set the flag later, report transitions
    // and not the state the view is created in.
    m_in_disc_layout = m_state_machine->getCurrentState() == StateId::DiscLayout;
    replaceRootItem(std::make_unique<KvTracksTreeViewItemRoot>(!m_in_disc_layout));
}

KvTracksTreeView::~KvTracksTreeView()
{
    // Ends the callbacks before the root goes, so that a message cannot start a rebuild in a view
    // being taken apart.
    stopListening();
    // The items reach this view as the tracks tree: they go while it is one.
    replaceRootItem(nullptr);
}

// Installs the new root whether or not it could be built. After a failure scheduleRebuild keeps
// m_rebuild_due set, so the saved ids and a remembered press survive until a later try succeeds.
void KvTracksTreeView::rebuild()
{
    // Rows that show the project's items keep what the user selected on
    // them until now, during a run too.
    if (!m_rebuild_due)
    {
        // Skipped while a rebuild is due: the root then has no project rows, and saving from it
        // would replace the kept ids with nothing.
        m_selected_item_ids.clearQuick();
        saveSelection(getRootItem(), m_selected_item_ids);
    }
    auto root = std::make_unique<KvTracksTreeViewItemRoot>(false);
    // Read before the move, as root cannot be used after it.
    const bool built = root->wasBuilt();
    replaceRootItem(std::move(root));
    if (!built)
    {
        scheduleRebuild();
        return;
    }
    m_rebuild_due = false;
    // The order matters: the row pressed meanwhile is selected alone and so replaces the restored
    // selection. The other way round, both would end up selected.
    restoreSelection(getRootItem(), m_selected_item_ids);
    chooseRowPressedWhileWithheld();
}

void KvTracksTreeView::chooseRowPressedWhileBusy(juce::Point<int> position)
{
    // While a run works the framework's tree drops presses (it is disabled,
    // the run's progress window is modal): the row pressed is chosen as at
    // rest, alone; its side follows once the project is free and the run has
    // ended. Behind any other modal window a press stays refused.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    // A modal component can exist without blocking this tree, for instance when the tree sits
    // inside it. Just a blocking one counts here.
    const bool behind_progress = modal != nullptr && isCurrentlyBlockedByAnotherModalComponent();
    if (behind_progress && !isProgressWindow(*modal))
        return;
    // At rest the framework's tree handles the press itself, so this path must not select as well.
    if (isEnabled() && m_in_disc_layout && !behind_progress)
        return;
    if (!m_rebuild_due)
    {
        // The rows are still in place, so the press is resolved against the live tree. An item
        // that is neither side nor track has a null id and is not chosen.
        auto* item = getItemAt(position.y);
        if (item != nullptr && !getItemId(item).isNull())
            item->setSelected(true, true, juce::sendNotification);
        return;
    }
    // The rows are gone, so the press is matched with where they stood. A later press on another
    // row overwrites the choice; one outside the rectangles leaves it as it was.
    for (const auto& row : m_withheld_rows)
        if (row.area.contains(position))
            m_chosen_while_withheld = row.id;
}

void KvTracksTreeView::rememberWithheldRows(juce::TreeViewItem* parent)
{
    if (parent == nullptr)
        return;
    for (int i = 0; i < parent->getNumSubItems(); ++i)
    {
        auto* item = parent->getSubItem(i);
        const auto id = getItemId(item);
        // An item without a component is not laid out on screen, being scrolled away or inside a
        // closed parent, so no press can have been aimed at it. The position is taken relative to
        // the tree's top left corner, which is how presses arrive.
        if (!id.isNull() && getItemComponent(item) != nullptr)
            m_withheld_rows.push_back({item->getItemPosition(true), id});
        rememberWithheldRows(item);
    }
}

void KvTracksTreeView::chooseRowPressedWhileWithheld()
{
    // The rectangles describe the layout before the change and mean nothing once rows are back.
    m_withheld_rows.clear();
    // Taken and reset in one step, so a choice is acted on once and cannot come up again in a
    // later rebuild.
    const auto chosen = std::exchange(m_chosen_while_withheld, juce::Uuid::null());
    if (chosen.isNull())
        return;
    for (int r = 0; r < getNumRowsInTree(); ++r)
    {
        auto* item = getItemOnRow(r);
        if (getItemId(item) == chosen)
        {
            // The change may have moved the row, so it can be back outside the visible part.
            scrollToKeepItemVisible(item);
            item->setSelected(true, true, juce::sendNotification);
            return;
        }
    }
    // The change took the side or track away (a project opened, a track removed).
    namespace Text = KV::Resources;
    KV::Messaging::KvMessageHandler::postMessageAsync(new MessageShowMessageBox(
        Text::translate(Text::TextIdMainTracksSectionRowGoneTitle), juce::MessageBoxIconType::InfoIcon,
        KV::Messaging::MessageBoxInvocationMode::Async, Text::translate(Text::TextIdMainTracksSectionRowGoneMessage)));
}

void KvTracksTreeView::scheduleRebuild()
{
    m_rebuild_due = true;
    m_rebuild_retry.retryLater(KV_SOURCE_LOCATION,
                               [this]
                               {
                                   // Checked again when the delay is over: DiscLayout may have
                                   // been left, or another rebuild may have succeeded meanwhile. A
                                   // try that fails again schedules the next one through rebuild.
                                   if (m_in_disc_layout && m_rebuild_due)
                                       rebuild();
                               });
}

void KvTracksTreeView::handleMessageEffectSettingsChanged(MessageEffectSettingsChanged&)
{
    // Outside DiscLayout the items are rebuilt on its next entry anyway.
    if (!m_in_disc_layout)
        return;
    // The message has an empty payload and cannot say which row changed, so the whole tree is
    // rebuilt.
    rebuild();
}

juce::Uuid KvTracksTreeView::getItemId(juce::TreeViewItem* item)
{
    // A null item fails both casts and gives a null id, so callers may pass the result of a lookup
    // unchecked.
    if (auto* track = dynamic_cast<KvTracksTreeViewItemTrack*>(item))
        return track->getTrackId();
    if (auto* side = dynamic_cast<KvTracksTreeViewItemSide*>(item))
        return side->getSideId();
    return juce::Uuid::null();
}

// Appends to ids without clearing them, because the recursion fills one shared array. The caller
// clears it first.
void KvTracksTreeView::saveSelection(juce::TreeViewItem* parent, juce::Array<juce::Uuid>& ids)
{
    if (parent == nullptr)
        return;
    // Side rows count as well as track rows: a side chosen during a run
    // stays chosen, and is shown, after it.
    for (int i = 0; i < parent->getNumSubItems(); ++i)
    {
        auto* item = parent->getSubItem(i);
        if (item->isSelected())
        {
            const auto id = getItemId(item);
            if (!id.isNull())
                ids.add(id);
        }
        saveSelection(item, ids);
    }
}

void KvTracksTreeView::restoreSelection(juce::TreeViewItem* parent, const juce::Array<juce::Uuid>& ids)
{
    if (parent == nullptr)
        return;
    for (int i = 0; i < parent->getNumSubItems(); ++i)
    {
        auto* item = parent->getSubItem(i);
        const auto id = getItemId(item);
        // The second argument leaves other rows selected; with true, each match would deselect the
        // one before. Ids whose side or track is gone match nothing and are passed over: with A
        // and B saved and B removed, just A is selected.
        if (!id.isNull() && ids.contains(id))
            item->setSelected(true, false, juce::sendNotification);
        restoreSelection(item, ids);
    }
}

juce::Component* KvTracksTreeView::getRowComponent(const juce::TreeView& tree, const juce::TreeViewItem* item)
{
    auto* wrapper = item != nullptr ? tree.getItemComponent(item) : nullptr;
    // A wrapper without a child gives null too, so the result needs a test even for a row on
    // screen.
    return wrapper != nullptr && wrapper->getNumChildComponents() > 0 ? wrapper->getChildComponent(0) : nullptr;
}

int KvTracksTreeView::updateCurrentSide()
{
    KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                KV_SOURCE_LOCATION);
    // Does not wait for the lock. When it is busy the marks stay as they were.
    if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        return -1;
    const int current = lock.getAccess().getCurrentSideIndex();
    auto* root = getRootItem();
    // Relies on the root's children standing in side order, so that child i is side i. Each side
    // row is set, which also clears the previous mark.
    for (int i = 0; i < root->getNumSubItems(); ++i)
        if (auto* side = dynamic_cast<KvTracksTreeViewItemBase*>(root->getSubItem(i)))
            side->setCurrentSide(i == current);
    return current;
}

void KvTracksTreeView::StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr event)
{
    if (!isDiscLayout(state))
        return;

    m_in_disc_layout = true;
    const EventId id = StateMachineClient::getEventIdOf(event);
    // Taken out whatever the event is, so a position meant for one switch cannot be applied after
    // a later, unrelated one.
    const auto pending = m_pending_playhead;
    m_pending_playhead.reset();
    switch (id)
    {
    case EventId::TracksProcessingDidFinish:
    case EventId::TracksProcessingDidCancel:
    case EventId::GrooveProcessingDidFinish:
    case EventId::ProjectProcessingDidFinish:
        // Done even when no rebuild is due: a run begun by an event outside changesSidesOrTracks
        // left the old rows in place, and they would go on showing the state from before it.
        rebuild();
        return;
    case EventId::SwitchCurrentSide:
    {
        const int current = updateCurrentSide();
        const auto switched = std::dynamic_pointer_cast<KV::StateMachine::KvEventSwitchCurrentSide>(event);
        // The switch counts as failed when the index could be read, no later switch supersedes
        // this one and the side asked for is not the current one. With side 2 asked for and side 1
        // current, row 1 is selected again.
        if (current >= 0 && switched != nullptr && !switched->isSuperseded() && switched->getSideIndex() != current)
        {
            // The side selected did not come (its audio could not be read):
            // the selection goes back to the row of the side shown, and a
            // track's play position waiting for it is dropped.
            if (auto* shown = current < getRootItem()->getNumSubItems() ? getRootItem()->getSubItem(current) : nullptr)
                shown->setSelected(true, true, juce::sendNotification);
            // Leaves the switch and not the method, so a rebuild that is due still runs.
            break;
        }
        if (pending.has_value())
        {
            // After every listener has seen the entry: the playback takes
            // the new side's length in its own.
            juce::Component::SafePointer<KvTracksTreeView> self(this);
            // The view may be destroyed before the call runs, hence the safe pointer. The position
            // is captured by value, as m_pending_playhead is already empty. moveTrackPlayhead
            // compares the side again and goes back to waiting if it changed meanwhile.
            juce::MessageManager::callAsync(
                [self, pending]
                {
                    if (self != nullptr)
                        self->moveTrackPlayhead(pending->side_index, pending->start_sample);
                });
        }
        break;
    }
    default:
        break;
    }
    // The root was emptied on leaving DiscLayout: whatever ended the
    // processing, the items come back.
    if (m_rebuild_due)
        rebuild();
}

void KvTracksTreeView::StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event)
{
    if (!isDiscLayout(state))
        return;

    m_in_disc_layout = false;
    m_selected_item_ids.clearQuick();
    saveSelection(getRootItem(), m_selected_item_ids);
    const EventId id = StateMachineClient::getEventIdOf(event);
    if (changesSidesOrTracks(id))
    {
        // Rectangles and a choice left from an earlier change go first. The rows are then recorded
        // before the root is replaced, because positions and ids are read from the live items.
        m_withheld_rows.clear();
        m_chosen_while_withheld = juce::Uuid::null();
        rememberWithheldRows(getRootItem());
        replaceRootItem(KvTracksTreeViewItemRoot::makeEmpty());
        m_rebuild_due = true;
    }
}

void KvTracksTreeView::moveTrackPlayhead(int sideIndex, int startSample)
{
    {
        // The inner scope releases the lock before the audio controller is called.
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (lock.tryLock(KV::ProjectHandling::AccessType::Read) &&
            lock.getAccess().getCurrentSideIndex() != sideIndex)
        {
            // StateEntry picks this up after the side switch. With side 0 current, a request for
            // side 1 at sample 44100 is kept here and the playhead stays put.
            m_pending_playhead = PendingPlayhead{sideIndex, startSample};
            return;
        }
    }
    // The newest request wins: an older one still waiting for another side would otherwise move
    // the playhead again later.
    m_pending_playhead.reset();
    InterfaceManager().getInterface<KvIAudioController>()->setPlayheadPosition(startSample);
}

bool KvTracksTreeView::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && hasNoModifierKey(key) && getNumSelectedItems() > 0)
    {
        // With several rows selected, the first one decides.
        auto* item = dynamic_cast<KvTracksTreeViewItemBase*>(getSelectedItem(0));
        if (item == nullptr)
            return true;
        {
            KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                        KV_SOURCE_LOCATION);
            if (lock.tryLock(KV::ProjectHandling::AccessType::Read) &&
                lock.getAccess().getCurrentSideIndex() != item->getSideIndex())
                KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(
                    item->getSideIndex());
        }
        // Children of the root are sides and have no play position of their own; deeper items do.
        // The switch posted above has not happened yet, so for another side the position is parked
        // until StateEntry.
        if (item->getParentItem() != getRootItem())
            moveTrackPlayhead(item->getSideIndex(), item->getStartSample());
        // Consumed, because the framework's tree would open or close the selected item on Return.
        return true;
    }
    // Swallowed so that the framework's tree does not fold or unfold items with the arrow keys.
    if ((key.getKeyCode() == juce::KeyPress::leftKey || key.getKeyCode() == juce::KeyPress::rightKey) &&
        hasNoModifierKey(key))
        return true;
    return juce::TreeView::keyPressed(key);
}

void KvTracksTreeView::mouseDown(const juce::MouseEvent&)
{
    clearSelectedItems();
}

void KvTracksTreeView::paint(juce::Graphics& g)
{
    if (!m_file_drag_active)
        return;
    // The cast picks the 0 to 255 overload: 13 of 255 is a tint of about 5 percent.
    g.setColour(styleColour(1).withAlpha(static_cast<juce::uint8>(13)));
    g.fillRect(getLocalBounds());
}

bool KvTracksTreeView::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (files.isEmpty())
        return false;
    auto command = InterfaceManager()
                       .getInterface<KV::UI::KvICommandHandler>()
                       ->getCommand(KvCommandIdentifier::TracklistAddTracks);
    const bool enabled = command != nullptr && command->isEnabled();
    // Just the first entry is judged while dragging; filesDropped filters the full list.
    const juce::File first(files[0]);
    return enabled &&
           (first.hasFileExtension(KvAudioFileReader::SupportedFileExtensions) || first.isDirectory());
}

void KvTracksTreeView::selectItemAt(int y, bool onlyWhenUnselected)
{
    // On entering, the row under the pointer becomes the sole selection even if it was selected
    // along with others. Moves pass true and leave a row that is already selected alone. Where
    // there is no row, the selection stays.
    if (auto* item = getItemAt(y))
        if (!onlyWhenUnselected || !item->isSelected())
            item->setSelected(true, true, juce::sendNotification);
}

void KvTracksTreeView::fileDragEnter(const juce::StringArray&, int, int y)
{
    selectItemAt(y, false);
    m_file_drag_active = true;
    repaint();
}

void KvTracksTreeView::fileDragMove(const juce::StringArray&, int, int y)
{
    selectItemAt(y, true);
    m_file_drag_active = true;
    repaint();
}

void KvTracksTreeView::fileDragExit(const juce::StringArray&)
{
    clearSelectedItems();
    m_file_drag_active = false;
    repaint();
}

void KvTracksTreeView::filesDropped(const juce::StringArray& paths, int, int y)
{
    // A drop ends the drag without a fileDragExit, so the tint is switched off here.
    m_file_drag_active = false;
    repaint();
    juce::Array<juce::File> files;
    for (const auto& path : paths)
        files.add(juce::File(path));
    collectDroppedFiles(files);

    // Both stay -1 when the drop hits no row.
    int side_index = -1;
    int insert_index = -1;
    if (auto* item = dynamic_cast<KvTracksTreeViewItemBase*>(getItemAt(y)))
    {
        side_index = item->getSideIndex();
        // New tracks go behind the row they were dropped on: track index 2 gives insert index 3.
        insert_index = item->getTrackIndex() + 1;
    }
    if (!files.isEmpty())
        KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(files, side_index,
                                                                                        insert_index);
}

void KvTracksTreeView::collectDroppedFiles(juce::Array<juce::File>& files)
{
    juce::Array<juce::File> collected;
    for (const auto& file : files)
    {
        if (file.isDirectory())
        {
            // Subfolders are searched to their full depth, and what is found passes the same test
            // as a file dropped directly.
            for (const auto& found :
                 file.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*"))
                if (isSupportedAudioFile(found))
                    collected.add(found);
            // Compares names without folder or extension. The stable sort keeps files with equal
            // names in the order they were found.
            std::stable_sort(collected.begin(), collected.end(),
                             [](const juce::File& a, const juce::File& b) {
                                 return a.getFileNameWithoutExtension().compare(b.getFileNameWithoutExtension()) < 0;
                             });
        }
        else if (isSupportedAudioFile(file))
            collected.add(file);
    }
    // Replaces the caller's list, so unsupported entries and the folders themselves are gone from
    // it afterwards.
    files.swapWith(collected);
}
} // namespace KV::UI
