/*
 * Turns state changes, selection messages and tracklist commands into three outputs: enabled flags
 * for the commands, state-machine events, and calls on the row components. The project data is
 * read in short scopes under a lock that is tried; the values needed are copied out and the lock
 * is gone before anything is posted. Where the enabled flags depend on a busy lock, a retry timer
 * runs the same method again, so the flags are computed from the state of that later moment.
 * Entering DiscLayout restores the panel, while the processing states and an exit through
 * AddTracks disable it.
 */
#include "UserInterface/Sections/Tracks/KvTracksSection.h"

#include <algorithm>

#include "Components/FileHandlers/KvAudioFileReader.h"
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvIProjectState.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Infrastructure/StateMachine/KvEventSwitchCurrentSide.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "UserInterface/Appearance/KvIStyle.h"
#include "UserInterface/Appearance/KvLayout.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentSide.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewComponentTrack.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemSide.h"
#include "UserInterface/Sections/Tracks/KvTracksTreeViewItemTrack.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::UI
{
namespace
{
using StateMachineClient::EventId;
using StateMachineClient::StateId;
using KV::Messaging::TrackSectionItemType;
using Id = KvCommandIdentifier;

// Leaving DiscLayout for these shows the busy overlay.
const std::vector<EventId>& busyOverlayEvents()
{
    // Built at the first call and shared afterwards. StateExit searches this list with the id of
    // the event that ends DiscLayout, so another slow operation gets the overlay by adding its
    // event here.
    static const std::vector<EventId> events{EventId::AddTracks};
    return events;
}

// A busy project-data lock is tried again after this long.
constexpr int section_retry_delay_ms = 50;

int maximumNumberOfSides()
{
    // The limit is looked up at each call, so a changed setting counts from the next DiscLayout
    // update on. Without the item the limit is 4.
    const auto* item = KV::Config::findConfigItem<7>();
    return item != nullptr ? item->get() : 4;
}
} // namespace

KvTracksSection::KvTracksSection()
    : m_project_state(InterfaceManager().getInterface<KV::ProjectHandling::KvIProjectState>()),
      m_state_machine(InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>()),
      m_disc_layout_retry(section_retry_delay_ms),
      m_selection_retry(section_retry_delay_ms)
{
    using KV::Messaging::KvMessageHandler;
    // Callbacks are bound to this object, which is why the destructor calls stopListening() before
    // the members go.
    KvMessageHandler::registerMessageCallback(this, &KvTracksSection::handleMessageTrackSelectionChanged);
    KvMessageHandler::registerMessageCallback(this, &KvTracksSection::handleMessageRunLevelChanged);
    KvMessageHandler::registerMessageCallback(this, &KvTracksSection::handleMessageSelectItem);
    KvMessageHandler::registerMessageCallback(this, &KvTracksSection::handleMessageRemoveSelectedItems);

    addAndMakeVisible(m_title_label);
    m_title_label.setFont(styleFont(0));
    m_title_label.setColour(juce::Label::textColourId, styleColour(2));
    m_title_label.setText(KV::Resources::translate(KV::Resources::TextIdMainTracksSectionTitle),
                          juce::dontSendNotification);

    addAndMakeVisible(m_empty_list_hint);
    m_empty_list_hint.setFont(styleFont(10));
    m_empty_list_hint.setColour(juce::Label::textColourId, styleColour(26));
    m_empty_list_hint.setJustificationType(juce::Justification::centred);
    m_empty_list_hint.setMinimumHorizontalScale(1.0f);
    m_empty_list_hint.setText(KV::Resources::translate(KV::Resources::TextIdMainTracksSectionEmptyListHint),
                              juce::dontSendNotification);
    // The hint starts visible because the project has not been asked yet; handleStateDiscLayout()
    // settles it.
    m_empty_list_hint.setVisible(true);

    // Children added later lie in front, so the order here is hint, tree, spinner from back to
    // front. Moving the spinner up would put it behind the tree.
    addAndMakeVisible(m_tree_view);
    // The root counts as a row here: it is row 0 and the first side is row 1. paint() and
    // handleCommandSelectAllTracks() rely on that numbering.
    m_tree_view.setRootItemVisible(true);
    m_tree_view.setDefaultOpenness(true);
    m_tree_view.setOpenCloseButtonsVisible(false);
    m_tree_view.setIndentSize(0);
    m_tree_view.setMultiSelectEnabled(true);
    m_tree_view.setColour(juce::TreeView::dragAndDropIndicatorColourId, styleColour(2));

    addAndMakeVisible(m_spinner);
    // Presses go through to the tree, which keeps the row pressed for the end of the run.
    m_spinner.setInterceptsMouseClicks(false, false);
    m_spinner.setVisible(false);

    // StateEntry reports later changes only, so the flag takes its first value from the current
    // state. A pending DiscLayout retry depends on it.
    m_in_disc_layout = m_state_machine->getCurrentState() == StateId::DiscLayout;
    // Made after the application runs, it never hears the run level change.
    if (KV::Main::KvApplicationState::getRunLevel() == Interfaceable::RunLevel::Running)
        setUpButtons();
}

KvTracksSection::~KvTracksSection()
{
    stopListening();
}

void KvTracksSection::setUpButtons()
{
    // Both the constructor and each change to run level Running can lead here. The flag keeps the
    // buttons from being added and bound to their commands twice.
    if (m_buttons_set_up)
        return;
    m_buttons_set_up = true;
    // The command handler is fetched here and not in the constructor's initialiser list, so it is
    // not asked for before the application is running.
    auto* handler = InterfaceManager().getInterface<KvICommandHandler>();
    // Each entry holds the button, the index of its drawable in the style and the command it
    // triggers. A new button also needs its place in resized().
    const std::tuple<KvDrawableButton*, int, Id> buttons[] = {{&m_add_tracks_button, 6, Id::TracklistAddTracks},
                                                              {&m_add_side_button, 7, Id::TracklistAddSide},
                                                              {&m_delete_items_button, 11, Id::TracklistDeleteItems}};
    for (const auto& [button, drawable, command] : buttons)
    {
        addAndMakeVisible(*button);
        button->setDrawables(styleDrawable(drawable), 3);
        handler->setCommandToTrigger(button, command);
    }
}

void KvTracksSection::resized()
{
    // The order of the calls below matters: each component is placed against one that already has
    // its final bounds. The title comes first, the buttons follow from right to left, then the
    // tree, and last the two components that cover the tree.
    const float m = styleDimension(7);
    const int b = static_cast<int>(styleDimension(11));
    // The cast drops the fraction, so a font height of 17.6 gives a title 17 pixels high.
    const int fh = static_cast<int>(m_title_label.getFont().getHeight());
    const int w = getWidth();

    // The title spans the full width so that its right edge can serve as the panel's right edge
    // for the first button.
    m_title_label.setSize(w, fh);
    KvLayout::relative(this, m_title_label, KvLayout::AlignLeftEdge | KvLayout::AlignTopEdge, 0.0f, 0.0f);
    m_add_tracks_button.setSize(b, b);
    KvLayout::relative(m_title_label, m_add_tracks_button, KvLayout::AlignRightEdge | KvLayout::CenterVertically, 0.0f,
                       0.0f);
    KvLayout::relative(m_add_tracks_button, m_add_side_button,
                       KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::CenterVertically, m, 0.0f);
    KvLayout::relative(m_add_side_button, m_delete_items_button,
                       KvLayout::AttachLeft | KvLayout::EqualSize | KvLayout::CenterVertically, m, 0.0f);

    // The tree gets its bounds in two steps: this call ties the top and both sides to the title,
    // the next one pulls the bottom edge to the panel.
    KvLayout::relative(m_title_label, m_tree_view,
                       KvLayout::Stretch | KvLayout::AttachBelow | KvLayout::AlignLeftEdge | KvLayout::AlignRightEdge,
                       m, m);
    KvLayout::relative(this, m_tree_view, KvLayout::Stretch | KvLayout::AlignBottomEdge, 0.0f, m);
    const int centred = KvLayout::EqualSize | KvLayout::CenterHorizontally | KvLayout::CenterVertically;
    // Hint and spinner copy the size of the tree, so both must come after its second step.
    KvLayout::relative(m_tree_view, m_empty_list_hint, centred, 0.0f, 0.0f);
    KvLayout::relative(m_tree_view, m_spinner, centred, 0.0f, 0.0f);
}

void KvTracksSection::paint(juce::Graphics& g)
{
    const float m = styleDimension(7);
    const auto tree = m_tree_view.getBounds().toFloat();
    // The frame is the tree's bounds grown by the margin on all sides. With a margin of 5, a tree
    // at (10, 40) of 200 by 100 gives a frame at (5, 35) of 210 by 110. It lies outside the tree,
    // so this component has to draw it.
    const juce::Rectangle<float> r(tree.getX() - m, tree.getY() - m, juce::jmax(0.0f, tree.getWidth() + 2.0f * m),
                                   juce::jmax(0.0f, tree.getHeight() + 2.0f * m));
    m_style->drawTextBoxBackground(g, r, 0, 0);
    // The root alone makes one row, so the focus frame needs at least one side below it. Passing
    // true also counts focus held by a child, such as the tree.
    if (m_tree_view.getNumRowsInTree() >= 2 && hasKeyboardFocus(true))
        m_style->drawTextBoxBackground(g, r, 1, 0);
}

void KvTracksSection::focusOfChildComponentChanged(FocusChangeType)
{
    // paint() asks whether a child has the focus, so the frame has to be redrawn whenever focus
    // moves among the children.
    repaint();
}

void KvTracksSection::scheduleDiscLayoutRetry()
{
    // handleStateDiscLayout() calls this again if the lock is still busy, so the attempts repeat
    // every 50 ms until one succeeds or the state is left. The flag is checked when the timer
    // fires, not now: a late retry must not enable commands during a run.
    m_disc_layout_retry.retryLater(KV_SOURCE_LOCATION,
                                   [this]
                                   {
                                       if (m_in_disc_layout)
                                           handleStateDiscLayout();
                                   });
}

void KvTracksSection::handleStateDiscLayout()
{
    // The track flag comes from the project state and needs no project-data lock; just the number
    // of sides does.
    const bool t = m_project_state->hasFlags(KV::ProjectHandling::ProjectStateFlags::HasTrackData);
    const int max_sides = maximumNumberOfSides();
    int s = 0;
    {
        // The lock object starts out without the lock, so a busy project shows up as a failed
        // tryLock() that can be answered with a retry. The inner scope ends the read access before
        // the message is built and posted.
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        {
            // The processing state left these commands disabled: try again.
            scheduleDiscLayoutRetry();
            return;
        }
        s = static_cast<int>(lock.getAccess().getProjectDataConst().getSidesRefConst().size());
    }
    auto* message = new KvMessageChangeCommandsEnabled();
    auto& payload = message->getPayload();
    // A new side needs room below the limit and a project with tracks. With a limit of 4, three
    // sides and some tracks enable the command; four sides, or a project without tracks, disable
    // it.
    payload.addCommand(Id::TracklistAddSide, s < max_sides && t);
    payload.addCommand(Id::TracklistAddTracks, true);
    // An entry that keeps the rows (a side switch, a save) keeps their selection.
    addSelectionCommands(payload, s, true);
    payload.addCommand(Id::TracklistSelectAllTracks, true);
    KV::Messaging::KvMessageHandler::postMessageAsync(message);
    // Reached only once the lock was obtained. Until then the hint stays as StateEntry left it,
    // visible.
    m_empty_list_hint.setVisible(!t);
}

void KvTracksSection::addSelectionCommands(KV::Messaging::KvMessagePayloadCommandIdAndBoolList& payload, int sides,
                                           bool in_disc_layout) const
{
    // The first selected row decides for the whole selection. A row directly below the root is a
    // side, anything deeper a track. An empty selection has no first row, so n <= 0 is tested
    // before the pointer is used, and n > 0 then switches off all three commands.
    const int n = m_tree_view.getNumSelectedItems();
    auto* first = n > 0 ? m_tree_view.getSelectedItem(0) : nullptr;
    const bool not_side = n <= 0 || first->getParentItem() != m_tree_view.getRootItem();
    // The last side cannot be deleted, but its tracks can. With one side, a selected side row
    // gives false and a selected track gives true; with two sides both give true.
    payload.addCommand(Id::TracklistDeleteItems, n > 0 && in_disc_layout && (sides > 1 || not_side));
    payload.addCommand(Id::TracklistEditTitle, n > 0 && in_disc_layout && not_side);
    payload.addCommand(Id::TracklistShowEffects, n > 0 && in_disc_layout);
}

void KvTracksSection::handleMessageTrackSelectionChanged(const KvMessageTrackSelectionChanged&)
{
    followSelection();
}

void KvTracksSection::followSelection()
{
    // The selection is read afresh on each run and nothing of it is captured for the retry,
    // because rows can be rebuilt or deselected while the lock is busy.
    const int n = m_tree_view.getNumSelectedItems();
    auto* first = n > 0 ? m_tree_view.getSelectedItem(0) : nullptr;
    const StateId state = m_state_machine->getCurrentState();
    auto* first_base = dynamic_cast<KvTracksTreeViewItemBase*>(first);
    // Stays -1 if nothing is selected or the row is of another item type, which rules out a side
    // switch below.
    const int first_side = first_base != nullptr ? first_base->getSideIndex() : -1;

    int s = 0;
    int current = 0;
    {
        // Both values are copied under one lock, so the side count and the current side belong to
        // the same moment.
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        if (!lock.tryLock(KV::ProjectHandling::AccessType::Read))
        {
            // Busy (a run holds the data): the commands and the side follow
            // once they are free, from the selection as it is then.
            m_selection_retry.retryLater(KV_SOURCE_LOCATION, [this] { followSelection(); });
            return;
        }
        const auto access = lock.getAccess();
        s = static_cast<int>(access.getProjectDataConst().getSidesRefConst().size());
        current = access.getCurrentSideIndex();
    }
    auto* message = new KvMessageChangeCommandsEnabled();
    // The state decides along with the selection: rows selected during a run leave these three
    // commands disabled, and the next DiscLayout entry computes them again.
    addSelectionCommands(message->getPayload(), s, state == StateId::DiscLayout);
    KV::Messaging::KvMessageHandler::postMessageAsync(message);

    // An event goes out only if the side really changes. With side 0 current, selecting a track of
    // side 1 posts a switch to 1; selecting a second track there after the switch posts nothing.
    if (first_side >= 0 && first_side != current)
        KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(first_side);
}

void KvTracksSection::handleMessageRunLevelChanged(const KvMessageRunLevelChanged& message)
{
    // Other run levels are ignored, and a repeated Running ends at the guard in setUpButtons().
    if (message.getPayload().getRunLevel() == Interfaceable::RunLevel::Running)
        setUpButtons();
}

void KvTracksSection::handleMessageSelectItem(KvMessageSelectItem& message)
{
    const auto& payload = message.getPayload();
    const TrackSectionItemType type = payload.getType();
    const int side = payload.getSideIndex();
    const int track = payload.getTrackIndex();
    KV_LOG(Debug, Test,
           "handleMessageSelectItem:"
               << " Type : " << std::string(KV::Enum::name(type)) << " Side : " << side << " Track : " << track);

    bool found = false;
    // Only rows that are currently open are counted, so an item below a closed parent is not
    // found. The search stops at the first match.
    for (int r = 0; r < m_tree_view.getNumRowsInTree() && !found; ++r)
    {
        auto* item = dynamic_cast<KvTracksTreeViewItemBase*>(m_tree_view.getItemOnRow(r));
        if (item == nullptr)
            continue;
        // A track's item carries the index of its side as well, so a search for a side would also
        // match its tracks. The tree lists a parent before its children, which makes the side's
        // own row the first match.
        const bool matches = (type == TrackSectionItemType::Track && item->getSideIndex() == side &&
                              item->getTrackIndex() == track) ||
                             (type == TrackSectionItemType::Side && item->getSideIndex() == side);
        if (!matches)
            continue;
        found = true;
        m_tree_view.scrollToKeepItemVisible(item);
        // The first true selects the row, the second deselects all others, so the selection
        // afterwards is this item alone.
        item->setSelected(true, true, juce::sendNotification);
    }
    KV_ASSERT(found && "Item to select in TracksSection not found");
}

void KvTracksSection::handleMessageRemoveSelectedItems(const KvMessageRemoveSelectedItems&)
{
    // The message takes the same path as the command, including the order of the posted events.
    handleCommandDeleteItems();
}

void KvTracksSection::StateEntry(StateMachineClient::StateId state, StateMachineClient::EventPtr)
{
    switch (state)
    {
    case StateId::DiscLayout:
        // Set before handleStateDiscLayout(), whose retry gives up when the flag is false.
        m_in_disc_layout = true;
        setEnabled(true);
        m_spinner.setVisible(false);
        // Shown for now; handleStateDiscLayout() hides it again at once if the project has tracks
        // and the lock is free.
        m_empty_list_hint.setVisible(true);
        handleStateDiscLayout();
        break;
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing:
        // Nothing enables the panel again until DiscLayout is entered. The spinner is left alone
        // here, so an overlay raised on the way out of DiscLayout stays up through the run.
        setEnabled(false);
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        break;
    }
}

void KvTracksSection::StateExit(StateMachineClient::StateId state, StateMachineClient::EventPtr event)
{
    const EventId id = StateMachineClient::getEventIdOf(event);
    switch (state)
    {
    case StateId::DiscLayout:
    {
        // From here on a pending DiscLayout retry does nothing when it fires.
        m_in_disc_layout = false;
        const auto& busy = busyOverlayEvents();
        if (std::find(busy.begin(), busy.end(), id) != busy.end())
        {
            // The overlay goes up on the exit, before the next state is entered. Any other event
            // leaves the panel as it is, and the entry of a processing state then disables it
            // without a spinner.
            setEnabled(false);
            m_spinner.setVisible(true);
            m_empty_list_hint.setVisible(false);
        }
        break;
    }
    // Nothing to undo here: the entry of DiscLayout restores the panel whichever processing state
    // came before.
    case StateId::ProjectProcessing:
    case StateId::GrooveProcessing:
    case StateId::TracksProcessing:
        break;
    default:
        KV_ASSERT(!"Unknown StateEvent id in switch case");
        break;
    }
}

void KvTracksSection::handleCommandAddSide()
{
    // The limit on sides is applied through the command's enabled flag in handleStateDiscLayout(),
    // so that flag has to stay current.
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::AddSide>>();
}

// No project-data lock is held while the chooser is open: threads that need
// the data would stall for as long as the user takes.
void KvTracksSection::handleCommandAddTracks()
{
    using KV::ProjectHandling::AccessType;
    using KV::ProjectHandling::KvProjectDataLock;
    using KV::ProjectHandling::LockFlags;

    KvUserInteraction::FileChooserRequest request{
        KV::Resources::translate(KV::Resources::TextIdDialogFileChooserAddTrackTitle), {},
        KvAudioFileReader::SupportedFileFormats, false};
    {
        // Taken just long enough to copy the start folder. If the data is busy the command ends
        // here, before a chooser opens.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (!lock.tryLock(AccessType::Read))
            return;
        request.start_folder = lock.getAccess()
                                   .getApplicationSettingsConst()
                                   .m_project_data_settings.m_default_audio_data_directory.get();
    }

    const juce::Array<juce::File> files = KvUserInteraction::chooseFilesToOpen(request);
    // An empty result, as after a cancelled chooser, posts no event and leaves the stored folder
    // alone.
    if (files.isEmpty())
        return;

    // Read after the chooser has closed, so the position follows the selection of that moment.
    // Both stay -1 without a selection. Otherwise the last selected row counts: with track 2 of
    // side 0 selected, the event carries side 0 and track 3, the place right after it.
    int side = -1;
    int track = -1;
    if (const int n = m_tree_view.getNumSelectedItems(); n > 0)
        if (auto* item = dynamic_cast<KvTracksTreeViewItemBase*>(m_tree_view.getSelectedItem(n - 1)))
        {
            side = item->getSideIndex();
            track = item->getTrackIndex() + 1;
        }

    {
        // Storing the folder is a convenience: if the lock is busy the tracks are still added and
        // only the new default is lost. The scope closes before the event is posted.
        KvProjectDataLock lock(LockFlags::NoLockInConstructor, KV_SOURCE_LOCATION);
        if (lock.tryLock(AccessType::Write))
            lock.getAccess().getApplicationSettings().m_project_data_settings.m_default_audio_data_directory.set(
                files.getLast().getParentDirectory(), Orlisk::Typewrapper::ChangeOptions::SendNotification,
                Orlisk::Typewrapper::ChangeSource::Assignment);
        else
            KV_LOG(Warning, General,
                   "Project data busy; the audio folder "
                       << files.getLast().getParentDirectory().getFullPathName().toStdString()
                       << " is not stored as the default.");
    }
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventAddTracks>(files, side, track);
}

void KvTracksSection::handleCommandDeleteItems()
{
    if (m_tree_view.getNumSelectedItems() <= 0)
        return;
    juce::Array<int> sides;
    KV::StateMachine::KvSideTrackIndexArray tracks;
    // The tree returns selected items in tree order, a side before its own tracks. So by the time
    // a track is reached, its side is already in the list if it is selected too, and the track is
    // left out because it goes with the side.
    for (int i = 0; i < m_tree_view.getNumSelectedItems(); ++i)
    {
        auto* item = m_tree_view.getSelectedItem(i);
        if (auto* side = dynamic_cast<KvTracksTreeViewItemSide*>(item))
            sides.add(side->getSideIndex());
        else if (auto* track = dynamic_cast<KvTracksTreeViewItemTrack*>(item))
        {
            if (!sides.contains(track->getSideIndex()))
                tracks.add({track->getSideIndex(), track->getTrackIndex()});
        }
    }
    // Highest indices first, so that removing one entry does not shift those still to come. Tracks
    // (0,1), (1,0), (0,3) become (1,0), (0,3), (0,1); taking (0,1) first would turn (0,3) into
    // (0,2).
    std::sort(tracks.begin(), tracks.end(),
              [](const auto& a, const auto& b)
              { return a.side_index != b.side_index ? a.side_index > b.side_index : a.track_index > b.track_index; });
    std::sort(sides.begin(), sides.end(), std::greater<int>());
    // Tracks are posted before sides, because removing a side first would change the side indices
    // that the track list refers to.
    if (!tracks.isEmpty())
        KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventRemoveTracks>(tracks);
    if (!sides.isEmpty())
        KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventRemoveSides>(sides);
    // Cleared last, since the loop above reads the selection. The events are built from indices
    // and hold no tree items.
    m_tree_view.clearSelectedItems();
}

void KvTracksSection::handleCommandEditTitle()
{
    if (m_tree_view.getNumSelectedItems() <= 0)
        return;
    auto* item = m_tree_view.getSelectedItem(0);
    // Only tracks have a title to edit here; a row directly below the root is a side and is
    // skipped without an assertion.
    if (item->getParentItem() == m_tree_view.getRootItem())
        return;
    // The cast also yields null when the row has no component, so that case ends at the assertion
    // below.
    if (auto* row = dynamic_cast<KvTracksTreeViewComponentTrack*>(KvTracksTreeView::getRowComponent(m_tree_view, item)))
    {
        row->editTrackTitle();
        return;
    }
    KV_ASSERT(!"Item Component is nullptr");
}

void KvTracksSection::handleCommandShowEffects()
{
    if (m_tree_view.getNumSelectedItems() <= 0)
        return;
    // Only the first selected row is used. A missing component fails both casts and reaches the
    // assertion.
    auto* component = KvTracksTreeView::getRowComponent(m_tree_view, m_tree_view.getSelectedItem(0));
    if (auto* track = dynamic_cast<KvTracksTreeViewComponentTrack*>(component))
        track->showTrackEffects();
    else if (auto* side = dynamic_cast<KvTracksTreeViewComponentSide*>(component))
        side->showSideEffects();
    else
        KV_ASSERT(!"Item Component is nullptr");
}

void KvTracksSection::handleCommandSelectAllTracks()
{
    // Starts behind the root and the first side; later side rows are passed over by the cast. With
    // two tracks on the first side and one on the second, the rows are root, side, track, track,
    // side, track, and rows 2, 3 and 5 are selected. Passing false keeps the earlier selections,
    // so the rows add up.
    for (int r = 2; r < m_tree_view.getNumRowsInTree(); ++r)
        if (auto* track = dynamic_cast<KvTracksTreeViewItemTrack*>(m_tree_view.getItemOnRow(r)))
            track->setSelected(true, false, juce::sendNotification);
}
} // namespace KV::UI
