/*
 * Drives the tracks section through its message, command and state handlers and through simulated
 * input, then checks what it selects, shows and posts. A typical case makes a project, rebuilds
 * the tree from it, sets a selection, clears the recorder and calls one handler. What the handler
 * posted is read from the recorder after deliverPosted; settle is used where the real state
 * machine must finish acting on it before the test goes on. The cases of a test share one section
 * and one recorder, so each has to set up its own starting point.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <optional>
#include <set>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventRemoveSides.h"
#include "Infrastructure/StateMachine/KvEventRemoveTracks.h"
#include "Source/UserInterface/Sections/Tracks/KvTracksFixture.h"
#include "Source/UserInterface/Windows/EffectsDialog/KvEffectsTestSupport.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"
#include "UserInterface/Command/KvICommandHandler.h"
#include "UserInterface/Common/KvUserInteraction.h"
#include "UserInterface/Sections/Status/KvStatusSection.h"
#include "UserInterface/Windows/EffectsDialog/KvEffectsDialog.h"

namespace
{
using KV::StateMachine::KvSideTrackIndex;
using KV::Test::pumpMessageLoopFor;
using Id = KV::UI::KvCommandIdentifier;
using StateMachineClient::EventId;
using StateMachineClient::StateId;
using AccessType = KV::ProjectHandling::AccessType;
using Ids = std::set<Id>;

// Builds an event that is handed straight to StateEntry or StateExit. It is not posted, so the
// state machine itself does not move and only the section reacts.
template <EventId E>
StateMachineClient::EventPtr event()
{
    return std::make_shared<KV::StateMachine::KvEvent<E>>();
}

class KvTracksSectionTest : public KV::Test::KvTracksFixture
{
protected:
    // The installed chooser captures this, so it must be replaced before the members it writes to
    // are destroyed. The base destructor runs after this body and still pumps messages while it
    // settles.
    ~KvTracksSectionTest() override { KV::UI::KvUserInteraction::setFileChooserFunction(m_previous_chooser); }

    // The enabled and disabled commands of the last enabling message.
    std::pair<Ids, Ids> lastEnabling()
    {
        // Without an enabling message both sets are empty. Otherwise the last entries of the two
        // lists are taken as one message. Sets are returned so that the order of the commands in
        // the message does not matter to a comparison.
        if (m_recorder.m_enabled.empty())
            return {};
        const auto& on = m_recorder.m_enabled.back();
        const auto& off = m_recorder.m_disabled.back();
        return {Ids(on.begin(), on.end()), Ids(off.begin(), off.end())};
    }

    // The chooser answers with `file` (none: cancelled) and notes the request.
    void answerChooser(const juce::File& file)
    {
        auto previous = KV::UI::KvUserInteraction::setFileChooserFunction(
            [this, file](const KV::UI::KvUserInteraction::FileChooserRequest& request)
            {
                m_requests.push_back(request);
                // No project-data lock is held while the user chooses.
                KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                            KV_SOURCE_LOCATION);
                // The result is only noted here and compared by the test later: false means that
                // something still held the project data when the chooser was opened.
                m_data_free_while_choosing.push_back(lock.tryLock(AccessType::Write));
                return file;
            });
        // Only the first call keeps the function it replaced. A test may call answerChooser again
        // to change the answer, and what comes back then is the lambda of the earlier call, which
        // must not be restored at the end.
        if (!m_chooser_replaced)
            m_previous_chooser = std::move(previous);
        m_chooser_replaced = true;
    }

    // Selects the rows (track -1: the side row) without waiting for messages.
    void selectQuietly(const std::vector<KvSideTrackIndex>& rows)
    {
        // Each row is added to the selection, as the second argument of setSelected is false and
        // deselects nothing. The rows must exist in the tree: side and track return null for an
        // unknown index, and the result is used unchecked.
        tree().clearSelectedItems();
        for (const auto& row : rows)
            (row.track_index < 0 ? static_cast<juce::TreeViewItem*>(side(row.side_index))
                                 : track(row.side_index, row.track_index))
                ->setSelected(true, false, juce::dontSendNotification);
    }

    static juce::File defaultAudioFolder()
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        // A refused lock is reported as a failed expectation, so call this only when nothing is
        // writing the project.
        EXPECT_TRUE(lock.tryLock(AccessType::Read));
        return lock.getAccess()
            .getApplicationSettingsConst()
            .m_project_data_settings.m_default_audio_data_directory.get();
    }

    KV::UI::KvUserInteraction::FileChooserFunction m_previous_chooser;
    // Tells whether m_previous_chooser already holds the function that was in place before the
    // test.
    bool m_chooser_replaced = false;
    std::vector<KV::UI::KvUserInteraction::FileChooserRequest> m_requests;
    // One entry for each chooser request, in step with m_requests; both are cleared together
    // before a case.
    std::vector<bool> m_data_free_while_choosing;
    // Supplies an unused temporary path, which the tests take as a folder and put their generated
    // audio files under.
    juce::TemporaryFile m_audio_folder{"tracks"};
};

// The section is entered by hand with different projects behind it, and the enabling message it
// sends is compared as a whole, so a command missing from both lists fails as well as one in the
// wrong list.
TEST_F(KvTracksSectionTest, EnteringDiscLayoutEnablesTheCommandsTheProjectAllows)
{
    struct Case
    {
        const char* name;
        std::vector<KV::Test::KvSideLengths> sides;
        bool select_track;
        Ids enabled;
        Ids disabled;
        bool hint;
    };
    // The cases mark the borders of the rules. A side can be added at three sides but not at four,
    // nor while the only side has no tracks. That same empty project is the one that shows the
    // hint.
    const Case cases[] = {
        {"new project",
         {{}},
         false,
         {Id::TracklistAddTracks, Id::TracklistSelectAllTracks},
         {Id::TracklistAddSide, Id::TracklistDeleteItems, Id::TracklistEditTitle, Id::TracklistShowEffects},
         true},
        {"three sides with tracks",
         {{10}, {10}, {10}},
         false,
         {Id::TracklistAddSide, Id::TracklistAddTracks, Id::TracklistSelectAllTracks},
         {Id::TracklistDeleteItems, Id::TracklistEditTitle, Id::TracklistShowEffects},
         false},
        {"as many sides as allowed",
         {{10}, {10}, {10}, {10}},
         false,
         {Id::TracklistAddTracks, Id::TracklistSelectAllTracks},
         {Id::TracklistAddSide, Id::TracklistDeleteItems, Id::TracklistEditTitle, Id::TracklistShowEffects},
         false},
        // The rows and their selection stay: the commands follow it.
        {"a track selected",
         {{10, 20}},
         true,
         {Id::TracklistAddSide, Id::TracklistAddTracks, Id::TracklistDeleteItems, Id::TracklistEditTitle,
          Id::TracklistShowEffects, Id::TracklistSelectAllTracks},
         {},
         false},
    };
    show({{10}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KV::Test::makeProject(c.sides));
        rebuild();
        // The selection is made silently, so the entry has to read it from the tree itself; no
        // selection message tells the section about it.
        if (c.select_track)
            track(0, 1)->setSelected(true, true, juce::dontSendNotification);
        // Drops what the rebuild caused, so the single message counted below can only come from
        // the state entry.
        m_recorder.clear();
        section().StateEntry(StateId::DiscLayout, event<EventId::TracksProcessingDidFinish>());
        ASSERT_TRUE(KV::Test::deliverPosted());
        ASSERT_EQ(m_recorder.count(37), 1);
        EXPECT_EQ(lastEnabling(), std::make_pair(c.enabled, c.disabled));
        EXPECT_EQ(section().emptyListHint().isVisible(), c.hint);
        EXPECT_TRUE(section().isEnabled());
    }

    // Busy project data: nothing now, the enabling comes once the data are free.
    m_recorder.clear();
    {
        // The write lock is held while the handler runs. The handler must return without the data,
        // and the 100 ms of pumping give a message sent too early the time to show up.
        KV::Test::KvProjectDataLockHolder holder(AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        section().handleStateDiscLayout();
        pumpMessageLoopFor(std::chrono::milliseconds(100));
        EXPECT_EQ(m_recorder.count(37), 0);
    }
    // The holder has gone out of scope, so the postponed enabling can now run. The handler is not
    // called a second time: the section has to come back to it by itself.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_recorder.count(37) == 1; }));
}

// Three commands depend on the selection alone. The only side may be opened but not deleted, one
// of two sides may be deleted too, and a title can be edited for a track but not for a side.
TEST_F(KvTracksSectionTest, TheSelectionDecidesWhatMayBeDeletedRenamedAndOpened)
{
    struct Case
    {
        const char* name;
        std::vector<KV::Test::KvSideLengths> sides;
        int side;  // -1: nothing selected
        int track; // -1: the side row
        Ids enabled;
        Ids disabled;
    };
    const Case cases[] = {
        {"the only side", {{10, 10}}, 0, -1, {Id::TracklistShowEffects}, {Id::TracklistDeleteItems, Id::TracklistEditTitle}},
        {"a track of the only side", {{10, 10}}, 0, 1, {Id::TracklistDeleteItems, Id::TracklistEditTitle, Id::TracklistShowEffects}, {}},
        {"one of two sides", {{10}, {10}}, 1, -1, {Id::TracklistDeleteItems, Id::TracklistShowEffects}, {Id::TracklistEditTitle}},
        {"nothing", {{10}}, -1, -1, {}, {Id::TracklistDeleteItems, Id::TracklistEditTitle, Id::TracklistShowEffects}},
    };
    show({{10}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Makes the side of the case the current one from the start. Selecting a row on it then
        // gives no reason to switch sides, which the check for no switch event at the end of the
        // loop relies on.
        ASSERT_TRUE(KV::Test::makeProject(c.sides, c.side > 0 ? c.side : 0));
        rebuild();
        tree().clearSelectedItems();
        if (c.side >= 0)
            (c.track < 0 ? static_cast<juce::TreeViewItem*>(side(c.side)) : track(c.side, c.track))
                ->setSelected(true, true, juce::dontSendNotification);
        m_recorder.clear();
        // The rows were selected without notification, so the handler is called by hand, once for
        // each case.
        KV::UI::KvTracksSection::KvMessageTrackSelectionChanged message;
        section().handleMessageTrackSelectionChanged(message);
        ASSERT_TRUE(KV::Test::deliverPosted());
        EXPECT_EQ(lastEnabling(), std::make_pair(c.enabled, c.disabled));
        EXPECT_TRUE(m_recorder.events<KV::StateMachine::KvEventSwitchCurrentSide>().empty());
    }

    // A track on the other side makes that side current, once.
    ASSERT_TRUE(KV::Test::makeProject({{10}, {10, 10}}, 0));
    // The project was made with side 0 current. Selecting track (1, 0) therefore switches to side
    // 1, while (1, 1) lies on the side that is current by then and must post nothing more.
    rebuild();
    m_recorder.clear();
    select({track(1, 0)});
    // The switch has to be finished before the next selection. Otherwise side 0 could still be
    // current and a second switch would be justified.
    ASSERT_TRUE(settle());
    select({track(1, 1)});
    ASSERT_TRUE(settle());
    const auto switches = m_recorder.events<KV::StateMachine::KvEventSwitchCurrentSide>();
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0]->getSideIndex(), 1);
}

// Double-clicking a title selects the row and edits the title; once the
// edit ends, the commands for the selected row are enabled, also when the
// click switched the current side.
TEST_F(KvTracksSectionTest, TheRowCommandsFollowTheSelectionAfterADoubleClickedTitle)
{
    // The title editor ends when its window loses the X focus, which another
    // test's window on a shared X server can take.
    KV_TEST_ON_PRIVATE_DISPLAY();
    // The first row lies on the current side, the second on the other one, where the click also
    // switches the side.
    const std::pair<int, int> rows[] = {{0, 1}, {1, 0}};
    show({{1000, 1000}, {1000}});
    auto* commands = InterfaceManager().getInterface<KV::UI::KvICommandHandler>();
    for (const auto& [s, t] : rows)
    {
        SCOPED_TRACE(testing::Message() << "side " << s << " track " << t);
        select({});
        // Looked up anew for each pair, as the side switch of the pair before may have replaced
        // the rows.
        auto* row = trackRow(s, t);
        ASSERT_NE(row, nullptr);
        KV::Test::doubleClickMouse(*row, row->titleLabel().getBounds().getCentre());
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return row->titleLabel().getCurrentTextEditor() != nullptr; }));
        // Return ends the edit. What follows settles first, because the commands are judged after
        // the edit and a possible side switch have both been handled.
        KV::Test::pressKey(*row->titleLabel().getCurrentTextEditor(), juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(settle());
        // Asks the tree for the item again instead of keeping a pointer from before the click,
        // which a rebuild would leave dangling.
        ASSERT_TRUE(track(s, t) != nullptr && track(s, t)->isSelected());
        EXPECT_EQ(tree().getNumSelectedItems(), 1);
        for (const auto id : {Id::TracklistEditTitle, Id::TracklistShowEffects, Id::TracklistDeleteItems})
            EXPECT_TRUE(commands->isCommandEnabled(id)) << KV::Enum::name(id);
    }
}

TEST_F(KvTracksSectionTest, DeleteRemovesTracksThenSidesFromTheHighestIndexDown)
{
    struct Case
    {
        const char* name;
        std::vector<KvSideTrackIndex> selected; // track -1: the side row
        std::vector<KvSideTrackIndex> tracks;
        std::vector<int> sides;
    };
    // The expected lists run from the highest index down, so a removal never shifts an index still
    // to come: with (0, 4) gone, (0, 1) is still the same track. A selected side covers its own
    // tracks, so in the first case (1, 0) and (1, 1) are not removed separately.
    const Case cases[] = {
        {"a side and two of its tracks", {{1, -1}, {1, 0}, {1, 1}}, {}, {1}},
        {"tracks of two sides", {{0, 1}, {0, 4}, {1, 2}}, {{1, 2}, {0, 4}, {0, 1}}, {}},
        {"sides and a track", {{0, -1}, {1, 3}, {2, -1}}, {{1, 3}}, {2, 0}},
    };
    show({{10}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KV::Test::makeProject({{10, 10, 10, 10, 10}, {10, 10, 10, 10}, {10}}));
        rebuild();
        selectQuietly(c.selected);
        m_recorder.clear();
        // The self-test's message and the command do the same.
        KV::UI::KvTracksSection::KvMessageRemoveSelectedItems message;
        section().handleMessageRemoveSelectedItems(message);
        // The selection is already empty when the handler returns, before any of the posted
        // removals has been delivered.
        EXPECT_EQ(tree().getNumSelectedItems(), 0);
        ASSERT_TRUE(KV::Test::deliverPosted());
        const auto removed_tracks = m_recorder.events<KV::StateMachine::KvEventRemoveTracks>();
        const auto removed_sides = m_recorder.events<KV::StateMachine::KvEventRemoveSides>();
        // All tracks travel in one event and all sides in another. A kind with nothing to remove
        // posts no event at all, not an empty one.
        ASSERT_EQ(removed_tracks.size(), c.tracks.empty() ? 0u : 1u);
        ASSERT_EQ(removed_sides.size(), c.sides.empty() ? 0u : 1u);
        if (!c.tracks.empty())
        {
            EXPECT_EQ(std::vector<KvSideTrackIndex>(removed_tracks[0]->getTracks().begin(), removed_tracks[0]->getTracks().end()),
                      c.tracks);
        }
        if (!c.sides.empty())
        {
            EXPECT_EQ(std::vector<int>(removed_sides[0]->getSideIndexes().begin(), removed_sides[0]->getSideIndexes().end()),
                      c.sides);
        }
        if (!c.tracks.empty() && !c.sides.empty())
        {
            // Compares the positions of the two events in the recorded order. With the sides
            // removed first, side 1 would become side 0 in the last case and (1, 3) would no
            // longer name the selected track.
            EXPECT_LT(std::find(m_recorder.m_events.begin(), m_recorder.m_events.end(), removed_tracks[0]),
                      std::find(m_recorder.m_events.begin(), m_recorder.m_events.end(), removed_sides[0]))
                << "tracks first";
        }
        // The posted removals are really carried out. They must be over before the next case makes
        // its project, or they would act on that one.
        ASSERT_TRUE(settle());
    }
}

TEST_F(KvTracksSectionTest, AddTracksInsertsAfterTheBottomSelectedRowAndRemembersTheFolder)
{
    const auto tone = KV::Test::writeToneFile(m_audio_folder.getFile().getChildFile("x.wav"));
    ASSERT_TRUE(tone.existsAsFile());
    struct Case
    {
        const char* name;
        std::vector<KvSideTrackIndex> selected; // track -1: the side row
        int side;
        int track;
    };
    // The new tracks go right behind the bottom selected row: track 2 gives index 3, a side row
    // gives index 0 on that side. With nothing selected both indexes are -1 and the section leaves
    // the place open.
    const Case cases[] = {{"nothing selected", {}, -1, -1},
                          {"a track", {{0, 2}}, 0, 3},
                          {"a side", {{1, -1}}, 1, 0},
                          {"several: the bottom row decides", {{0, 0}, {1, 1}}, 1, 2}};
    show({{10}});
    // A project of its own, with the working folder the tracks are added to.
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::NewProject>>();
    ASSERT_TRUE(settle());
    answerChooser(tone);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KV::Test::makeProject({{10, 10, 10}, {10, 10}}));
        rebuild();
        selectQuietly(c.selected);
        m_recorder.clear();
        // The requests and lock results of earlier cases are dropped, so entry 0 belongs to this
        // case.
        m_requests.clear();
        m_data_free_while_choosing.clear();
        section().handleCommandAddTracks();
        // Checked before any message is delivered: the chooser is asked within the command itself,
        // and only the event that adds the files is delivered later.
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].pattern, "*.wav;*.bwf;*.caf;*.aif;*.aiff;*.flac;*.mp3");
        EXPECT_EQ(m_requests[0].title, "Select One or More Audio Files to Add");
        EXPECT_EQ(m_data_free_while_choosing, std::vector<bool>{true});
        ASSERT_TRUE(KV::Test::deliverPosted());
        const auto adds = m_recorder.events<KV::StateMachine::KvEventAddTracks>();
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_EQ(adds[0]->getSideIndex(), c.side);
        EXPECT_EQ(adds[0]->getTrackIndex(), c.track);
        EXPECT_EQ(adds[0]->getFiles(), juce::Array<juce::File>{tone});
        // Read once the add has run: meanwhile it holds the project data.
        ASSERT_TRUE(settle());
        EXPECT_EQ(defaultAudioFolder(), m_audio_folder.getFile());
    }
    // The next chooser opens where the files came from.
    m_requests.clear();
    // An empty file stands for a cancelled choice. The start folder is noted with the request, so
    // it can be checked although nothing is chosen.
    answerChooser({});
    section().handleCommandAddTracks();
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].start_folder, m_audio_folder.getFile());

    // Cancelled: nothing posted. Data write-locked elsewhere: no chooser at all.
    m_recorder.clear();
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_recorder.events<KV::StateMachine::KvEventAddTracks>().empty());
    {
        KV::Test::KvProjectDataLockHolder holder(AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        section().handleCommandAddTracks();
    }
    // Still the one request of the cancelled choice: the command gave up before asking for files.
    EXPECT_EQ(m_requests.size(), 1u);
}

TEST_F(KvTracksSectionTest, SelectAllSelectItemEditTitleAndShowEffects)
{
    show({{10, 10}, {10, 10, 10}});
    // Select all adds the tracks and keeps a selected side.
    select({side(1)});
    section().handleCommandSelectAllTracks();
    // The side selected before, plus the two tracks of side 0 and the three of side 1.
    EXPECT_EQ(tree().getNumSelectedItems(), 1 + 5);
    EXPECT_TRUE(side(1)->isSelected());

    struct Case
    {
        KV::Messaging::TrackSectionItemType type;
        int side;
        int track;
        juce::TreeViewItem* expected;
    };
    using Type = KV::Messaging::TrackSectionItemType;
    // A side is found by its side index alone, so the track index 1 given with side 0 is ignored.
    // Track 5 is beyond the three tracks of side 1, and Root and Unknown name no row to select.
    // The expected pointers are taken once, so the tree must not be rebuilt during the loop.
    const Case cases[] = {{Type::Track, 1, 2, track(1, 2)}, {Type::Side, 1, 0, side(1)}, {Type::Side, 0, 1, side(0)},
                          {Type::Track, 1, 5, nullptr},    {Type::Root, -1, -1, nullptr}, {Type::Unknown, 0, 0, nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        // A known starting selection, so that a request that finds nothing can be seen to leave it
        // alone.
        select({track(0, 0)});
        KV::Test::KvLogCapture log;
        KV::UI::KvTracksSection::KvMessageSelectItem message(c.type, c.side, c.track);
        {
            // A failed check is expected only for the cases without a target. The optional lives
            // in a scope of its own, so it covers the handler call and nothing after it.
            std::optional<KV::Test::KvExpectedFailedChecks> expected;
            if (c.expected == nullptr)
                expected.emplace("Item to select in TracksSection not found");
            section().handleMessageSelectItem(message);
        }
        EXPECT_EQ(log.count("Item to select in TracksSection not found"), c.expected == nullptr ? 1 : 0);
        if (c.expected != nullptr)
        {
            ASSERT_EQ(tree().getNumSelectedItems(), 1);
            EXPECT_EQ(tree().getSelectedItem(0), c.expected);
        }
        else
        {
            EXPECT_EQ(tree().getSelectedItem(0), track(0, 0)) << "the selection stays";
        }
    }

    // Edit title: nothing for a side, the editor for a track.
    select({side(0)});
    section().handleCommandEditTitle();
    // The side stays selected and no editor opens, not even on the side's first track.
    EXPECT_FALSE(trackRow(0, 0)->titleLabel().isBeingEdited());
    select({track(0, 1)});
    section().handleCommandEditTitle();
    ASSERT_TRUE(trackRow(0, 1)->titleLabel().isBeingEdited());
    // Closes the editor and discards its contents, so no title change reaches the project.
    trackRow(0, 1)->titleLabel().hideEditor(true);

    // Show effects opens the side's dialog for a side row.
    select({side(1)});
    section().handleCommandShowEffects();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow("Effect Settings") != nullptr; }));
    auto* window = KV::Test::findDialogWindow("Effect Settings");
    auto* dialog = dynamic_cast<KV::UI::KvEffectsDialog*>(window->getContentComponent());
    ASSERT_NE(dialog, nullptr);
    // Cancel closes the dialog without applying anything; its window may go a little later, so the
    // test waits until it is no longer found.
    ASSERT_TRUE(KV::Test::pressButton(*window, "Cancel"));
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow("Effect Settings") == nullptr; }));
}

TEST_F(KvTracksSectionTest, TheSpinnerCoversTheTreeOnlyWhileTracksAreAdded)
{
    show({{10}});
    struct Case
    {
        const char* name;
        StateMachineClient::EventPtr leaving;
        bool spinner;
    };
    // All five events lead from DiscLayout to TracksProcessing, so the state alone cannot decide
    // about the spinner; the section has to look at the event that caused the change.
    const Case cases[] = {{"add tracks", event<EventId::AddTracks>(), true},
                          {"add side", event<EventId::AddSide>(), false},
                          {"remove sides", event<EventId::RemoveSides>(), false},
                          {"remove tracks", event<EventId::RemoveTracks>(), false},
                          {"move tracks", event<EventId::MoveTracks>(), false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Walks the section through one whole round by hand, exit and entry in the order the state
        // machine would use. The section is disabled in between in every case, with or without the
        // spinner.
        section().StateExit(StateId::DiscLayout, c.leaving);
        section().StateEntry(StateId::TracksProcessing, c.leaving);
        EXPECT_FALSE(section().isEnabled());
        EXPECT_EQ(section().spinner().isVisible(), c.spinner);
        if (c.spinner)
        {
            EXPECT_FALSE(section().emptyListHint().isVisible());
        }
        section().StateExit(StateId::TracksProcessing, c.leaving);
        section().StateEntry(StateId::DiscLayout, event<EventId::TracksProcessingDidFinish>());
        EXPECT_TRUE(section().isEnabled());
        EXPECT_FALSE(section().spinner().isVisible());
        EXPECT_FALSE(section().emptyListHint().isVisible()) << "the project has tracks";
    }
}

// A generated WAV dropped on the tree on screen goes through the real state
// machine and comes back as a row; the status bar follows it.
TEST_F(KvTracksSectionTest, AFileDroppedOnTheTreeBecomesATrackRow)
{
    // 22050 samples are half a second at 44.1 kHz, which is the 00:00.500 expected in the duration
    // column. The file name without its extension becomes the title.
    const auto tone = KV::Test::writeToneFile(m_audio_folder.getFile().getChildFile("Dropped Tone.wav"), 22050);
    ASSERT_TRUE(tone.existsAsFile());
    show({{}});
    // A project of its own, with its working folder, as after the start.
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<EventId::NewProject>>();
    ASSERT_TRUE(settle());
    waitForRows();
    KV::UI::KvStatusSection status;
    status.setSize(900, 30);
    KV::Test::KvTestWindow status_window(status, 900, 30);
    EXPECT_TRUE(section().emptyListHint().isVisible());
    ASSERT_TRUE(tree().isInterestedInFileDrag({tone.getFullPathName()}));
    // The drop point is near the lower edge of the empty tree, where no row lies under it.
    tree().filesDropped({tone.getFullPathName()}, 20, tree().getHeight() - 5);
    // "Adding Tracks…" is shown while the tracks are added and gains "done"
    // when they are; that stands only until the ready delay runs out, so it
    // is watched while it stands (a short adding may show both at once).
    const juce::String adding = juce::String::fromUTF8("Adding Tracks\xe2\x80\xa6");
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.statusLabel().getText() == adding + "done"; }));
    // The status text alone does not mean that the tree is up to date, so the events are settled
    // and the row components awaited before the row is looked up.
    ASSERT_TRUE(settle());
    waitForRows();
    ASSERT_NE(track(0, 0), nullptr);
    ASSERT_NE(trackRow(0, 0), nullptr);
    EXPECT_EQ(trackRow(0, 0)->titleLabel().getText(), "Dropped Tone");
    EXPECT_EQ(trackRow(0, 0)->durationLabel().getText(), "00:00.500");
    EXPECT_FALSE(section().emptyListHint().isVisible());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return status.statusLabel().getText() == "Ready"; },
                                               std::chrono::seconds(5)));
}

// A title longer than its column is cut short in the row; hovering the row
// shows the whole title, as the tooltip window asks the component under
// the mouse.
TEST_F(KvTracksSectionTest, HoveringATrackRowShowsItsWholeTitle)
{
    show({{10, 10}}, 0, 420, 300);
    ASSERT_NE(trackRow(0, 1), nullptr);
    auto& title = trackRow(0, 1)->titleLabel();
    const juce::String whole = "A Very Long Title Of An Extended Mix That No Column Holds (Live)";
    // Only the label is changed, without notification, so the project keeps its own title. The
    // tooltip must therefore come from the text the row shows.
    title.setText(whole, juce::dontSendNotification);
    // Makes sure that the text really is wider than the label at this window width; otherwise the
    // test would not be about a shortened title.
    ASSERT_GT(title.getFont().getStringWidthFloat(whole), static_cast<float>(title.getWidth()));
    const auto centre = tree().getLocalPoint(&title, title.getLocalBounds().getCentre());
    // Finds the component a mouse at the title's centre would meet, which need not be the label
    // itself.
    auto* under_mouse = tree().getComponentAt(centre);
    ASSERT_NE(under_mouse, nullptr);
    // The first component from there up that answers tooltips.
    juce::TooltipClient* client = nullptr;
    for (auto* c = under_mouse; c != nullptr && client == nullptr; c = c->getParentComponent())
        client = dynamic_cast<juce::TooltipClient*>(c);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->getTooltip(), whole);
}

TEST_F(KvTracksSectionTest, PanelAndBusyScreenshots)
{
    // The test reads pixels from a capture of the whole root window and needs the keyboard focus,
    // so windows of other tests must not share the display.
    KV_TEST_ON_PRIVATE_DISPLAY();
    // Tracks of a few seconds (at 44.1 kHz): the guide shows this picture.
    show({{143325, 198450}, {121275}}, 0, 420, 300);
    KV::Test::KvStyleProbe style;
    // Focus inside the panel: the outline in colour 21.
    tree().grabKeyboardFocus();
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return section().hasKeyboardFocus(true); }));
    // The capture is in screen coordinates while the tree's bounds are relative to the section, so
    // both are added up to find a pixel.
    const auto origin = section().getScreenPosition();
    const auto tree_bounds = tree().getBounds();
    // The frame's outline is the tree's bounds grown by 5, its outline drawn
    // half a pixel in: colour 21 (translucent) over the panel's colour 17.
    const juce::Colour outline = style.colour(17).overlaidWith(style.colour(21));
    // Once the panel is painted with the focus outline.
    const auto focused = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& shot)
        {
            // Probes the left edge of the outline at half height, 5 pixels left of the tree and
            // well away from the corners.
            return KV::Test::isNearColour(
                shot.getPixelAt(origin.x + tree_bounds.getX() - 5, origin.y + tree_bounds.getCentreY()), outline);
        });
    KV::Test::writeArtefact(focused, "tracks-panel.png");
    KV_EXPECT_PIXEL(focused, origin.x + tree_bounds.getX() - 5, origin.y + tree_bounds.getCentreY(), outline.getARGB());
    // Time columns are wide enough for their text: no ellipsis.
    ASSERT_NE(trackRow(0, 0), nullptr);
    auto& duration = trackRow(0, 0)->durationLabel();
    // The label's border takes part of its width, so only the remainder is compared with the width
    // of the text.
    EXPECT_GE(static_cast<float>(duration.getWidth() - duration.getBorderSize().getLeftAndRight()),
              duration.getFont().getStringWidthFloat(duration.getText()));
    EXPECT_TRUE(section().addTracksButton().isShowing());
    EXPECT_EQ(section().addTracksButton().getBounds().getRight(), 420);

    // Only the section is told that tracks are being added. The state machine stays at rest, so
    // the spinner remains for as long as the capture needs.
    section().StateExit(StateId::DiscLayout, event<EventId::AddTracks>());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return section().spinner().isShowing(); }));
    // Once the spinner is drawn over the panel.
    const auto busy = KV::Test::captureRootWindowWhen([this](const juce::Image& shot)
                                                      { return KV::Test::showsComponent(shot, section()); });
    KV::Test::writeArtefact(busy, "tracks-busy.png");
    EXPECT_TRUE(section().spinner().isShowing());
    // Ends the pretended adding as a cancelled one, so the section is back in its layout state
    // before the fixture takes it down.
    section().StateEntry(StateId::DiscLayout, event<EventId::TracksProcessingDidCancel>());
}
} // namespace
