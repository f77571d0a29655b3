/*
 * Drives the tracks tree through drops, key presses, mouse input, state entry and exit, and
 * rebuilds, then checks the rows, the stored project and the posted messages. A typical case fills
 * the project with show or makeProject, rebuilds the tree, clears the recorder so that messages of
 * the set-up do not count, acts, delivers what was posted and compares. Rows and items do not
 * outlast a rebuild, so the tests look them up again after anything that may cause one. Stored
 * values are read under a lock that is tried, not waited for, so they are read while nobody else
 * holds the project. Steps that set off the state machine are followed by settle before the next
 * step replaces the data.
 */
#include <gtest/gtest.h>

#include <JuceHeader.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Components/AudioController/KvIAudioController.h"
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/Effects/KvAudioEffectHighPass.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectHandling/Lock/KvProjectDataAccess.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Components/TextTranslationHandler/KvTextTranslation.h"
#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Infrastructure/StateMachine/KvEventMoveTracks.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/UserInterface/Sections/Tracks/KvTracksFixture.h"
#include "Support/KvFailedChecks.h"
#include "Support/KvLogCapture.h"
#include "Source/UserInterface/Windows/EffectsDialog/KvEffectsTestSupport.h"
#include "Support/UI/KvDialogDriver.h"
#include "Support/UI/KvPixelProbe.h"
#include "Support/UI/KvProjectDataLockHolder.h"
#include "Support/UI/KvScreenCapture.h"
#include "Support/UI/KvUIInput.h"

namespace
{
using KV::Test::KvSideLengths;
using KV::StateMachine::KvEventMoveTracks;
using KV::StateMachine::KvSideTrackIndex;
using KV::StateMachine::KvSideTrackIndexArray;
using StateMachineClient::StateId;
using AccessType = KV::ProjectHandling::AccessType;
using KV::Test::pumpMessageLoopFor;

// A drop of dragged rows; the side item takes the rows from the selection.
const juce::DragAndDropTarget::SourceDetails& rowDrop()
{
    // Built once on the first call, so the returned reference stays valid for the callers. The
    // void description carries no row data.
    static const juce::DragAndDropTarget::SourceDetails details(juce::var(), nullptr, {});
    return details;
}

// JUCE hands back two flags through references. The children's flag has to be fetched too, but
// only the component's own one answers the question.
bool takesClicks(const juce::Component& component)
{
    bool self = false;
    bool children = false;
    component.getInterceptsMouseClicks(self, children);
    return self;
}

// Adds readers of the stored project to the shared fixture, so that a test can tell what was
// stored from what a row shows.
class KvTracksTreeTest : public KV::Test::KvTracksFixture
{
protected:
    // A copy of a stored track (its effects are shared with the project's).
    static KV::Data::KvTrack storedTrack(int s, int t)
    {
        // The lock lives until the function returns, so the track is copied while read access is
        // still held. A caller must not be inside a block that keeps the project busy, or the try
        // below fails.
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        // EXPECT and not ASSERT: googletest's fatal assertions return without a value, which a
        // function returning a track cannot do.
        EXPECT_TRUE(lock.tryLock(AccessType::Read));
        return lock.getAccess().getProjectDataConst().getSidesRefConst()[static_cast<std::size_t>(s)].getTrackRefConst(t);
    }
    // Comes from a temporary copy of the track, whose effects are shared, so the pointer is the
    // project's own object and outlives the copy. Comparing two such pointers tells whether the
    // effects were replaced, even when their values are equal.
    static KV::Data::KvAudioEffectGain::Ptr trackGainEffect(int s, int t)
    {
        return storedTrack(s, t)
            .getEffectsContainerRefConst()
            .getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
    }
    static double storedTrackGain(int s, int t) { return trackGainEffect(s, t)->AudioGain.get().value(); }
    static juce::String storedTitle(int s, int t) { return storedTrack(s, t).getTrackTitle(); }

    // Counted in samples from the start of the current side, the same measure as a track's start
    // sample.
    static int playhead() { return InterfaceManager().getInterface<KvIAudioController>()->getPlayheadPosition(); }
};

TEST_F(KvTracksTreeTest, RowsShowTheSidesAndTracksOfTheProject)
{
    // Three tracks on side A and one on side B, with B (index 1) current.
    show({{1000, 2000, 500}, {44100}}, 1);
    auto* root = tree().getRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getItemHeight(), 18);
    EXPECT_FALSE(root->canBeSelected());
    ASSERT_NE(side(1), nullptr);
    EXPECT_EQ(side(0)->getItemHeight(), 35);
    // The current side's row is taller than the other one, 45 against 35, so a switch of sides
    // also changes where the rows below it stand.
    EXPECT_EQ(side(1)->getItemHeight(), 45);
    EXPECT_FALSE(side(0)->isCurrentSide());
    EXPECT_TRUE(side(1)->isCurrentSide());
    // The header, two sides and four tracks. The sum holds because the root is shown as a row and
    // both sides are open.
    EXPECT_EQ(tree().getNumRowsInTree(), 1 + 2 + 4);

    // Start samples are the sums of the lengths before; times at 44.1 kHz.
    const struct
    {
        // The texts cut the milliseconds off and do not round them: 1000 / 44100 is 0.02268 s and
        // shows as 00:00.022, 2000 / 44100 is 0.04535 s and shows as 00:00.045. The third track
        // starts at 1000 + 2000 = 3000 samples, 0.06803 s.
        int track;
        int start;
        const char* start_text;
        const char* duration_text;
    } rows[] = {{0, 0, "00:00.000", "00:00.022"}, {1, 1000, "00:00.022", "00:00.045"}, {2, 3000, "00:00.068", "00:00.011"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.track);
        ASSERT_NE(track(0, row.track), nullptr);
        EXPECT_EQ(track(0, row.track)->getItemHeight(), 30);
        EXPECT_EQ(track(0, row.track)->getStartSample(), row.start);
        auto* component = trackRow(0, row.track);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->startLabel().getText(), row.start_text);
        EXPECT_EQ(component->durationLabel().getText(), row.duration_text);
        EXPECT_EQ(component->titleLabel().getText(), "Track 0." + juce::String(row.track));
        EXPECT_EQ(component->gainControl().valueLabel().getText(), "0.0");
    }
    ASSERT_NE(sideRow(1), nullptr);
    EXPECT_EQ(sideRow(1)->titleLabel().getText(), "B");
    EXPECT_EQ(sideRow(1)->durationLabel().getText(), "00:01.000");

    // One side is never marked current; sides without tracks show nothing.
    ASSERT_TRUE(KV::Test::makeProject({{1000}}));
    // makeProject writes the project data and the state flag. The rebuild brings the items in line
    // with them before a side is asked for.
    rebuild();
    ASSERT_NE(side(0), nullptr);
    EXPECT_FALSE(side(0)->isCurrentSide());
    // Both sides are stored, but without a track in either makeProject removes the HasTrackData
    // flag, and the root stays without sub-items.
    ASSERT_TRUE(KV::Test::makeProject({{}, {}}));
    rebuild();
    EXPECT_EQ(tree().getRootItem()->getNumSubItems(), 0);
}

// The text is the index plus one, filled up with a zero to two digits and not cut beyond them. The
// cases stand on both sides of the change: index 8 gives "09", 9 gives "10" and 99 gives "100".
TEST(KvTracksTreeRows, TrackNumbersHaveAtLeastTwoDigits)
{
    const std::pair<int, const char*> cases[] = {{0, "01"}, {8, "09"}, {9, "10"}, {99, "100"}};
    for (const auto& [index, text] : cases)
        EXPECT_EQ(KV::UI::KvTracksTreeViewComponentTrack::trackNumberText(index), text) << index;
}

TEST(KvTracksTreeRows, ADraggedTrackCarriesItsSideAndIndexUnlessReadOnly)
{
    KV::Data::KvTrack track("", "t", 0, 10);
    KV::UI::KvTracksTreeViewItemTrack item(track, 1, 2, 0, false);
    const auto description = item.getDragSourceDescription();
    ASSERT_TRUE(description.isBinaryData());
    const auto* block = description.getBinaryData();
    // Side 1 and track 2 as two four-byte integers, the lowest byte first, eight bytes in all.
    // Changing the order or the width of the two numbers changes what a drop target has to read.
    const unsigned char expected[] = {1, 0, 0, 0, 2, 0, 0, 0};
    ASSERT_EQ(block->getSize(), sizeof(expected));
    EXPECT_EQ(std::memcmp(block->getData(), expected, sizeof(expected)), 0);

    // Only the last argument differs from the item above. JUCE's tree starts no drag for a void
    // description, so returning one is enough to keep a read-only row in place.
    KV::UI::KvTracksTreeViewItemTrack read_only(track, 1, 2, 0, true);
    EXPECT_TRUE(read_only.getDragSourceDescription().isVoid());
}

// The topmost selected track alone decides whether a drop does anything. Nothing is posted when
// the drop is on that track's own side and the insert index is its own index or the next one, the
// two gaps that touch it.
TEST_F(KvTracksTreeTest, DroppedTrackRowsMoveByTheTopmostSelectedTrack)
{
    struct Case
    {
        const char* name;
        std::vector<KvSideTrackIndex> selected;
        int target_side;
        // The gap among the side's tracks, counted with the dragged rows still in place: for track
        // 2, index 2 is the gap above it and 3 the gap below it.
        int insert_index;
        bool posted;
        // The tracks the event must carry, ordered by side and then by track.
        std::vector<KvSideTrackIndex> pairs;
    };
    // With tracks 1 and 5 of side A selected, a drop at index 1 or 2 posts nothing, although track
    // 5 would have had to move up. With track 2 alone, indices 2 and 3 post nothing, while index 0
    // or a place on side B does.
    const Case cases[] = {
        {"onto itself, above", {{0, 2}}, 0, 2, false, {}},
        {"onto itself, below", {{0, 2}}, 0, 3, false, {}},
        {"to the top", {{0, 2}}, 0, 0, true, {{0, 2}}},
        {"to the other side", {{0, 2}}, 1, 1, true, {{0, 2}}},
        {"two sides, sorted", {{1, 3}, {0, 4}}, 0, 0, true, {{0, 4}, {1, 3}}},
        {"topmost stays, index 1", {{0, 1}, {0, 5}}, 0, 1, false, {}},
        {"topmost stays, index 2", {{0, 1}, {0, 5}}, 0, 2, false, {}},
    };
    show({{100, 100, 100, 100, 100, 100}, {100, 100, 100, 100}});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A posted move is really carried out, so each case starts from fresh sides. Otherwise the
        // indices of the next case would name other tracks.
        ASSERT_TRUE(KV::Test::makeProject({{100, 100, 100, 100, 100, 100}, {100, 100, 100, 100}}));
        rebuild();
        tree().clearSelectedItems();
        // The second argument of setSelected keeps the rows chosen before. One case selects track
        // 3 of B before track 4 of A, which shows that the order of the pairs does not come from
        // the order of selecting.
        for (const auto& index : c.selected)
            track(index.side_index, index.track_index)->setSelected(true, false, juce::sendNotification);
        m_recorder.clear();
        side(c.target_side)->itemDropped(rowDrop(), c.insert_index);
        // The drop posts its event and returns. Counting before the delivery would find no event
        // for a drop that did post one, and the cases expecting none would prove nothing.
        ASSERT_TRUE(KV::Test::deliverPosted());
        const auto moves = m_recorder.events<KvEventMoveTracks>();
        ASSERT_EQ(moves.size(), c.posted ? 1u : 0u);
        if (c.posted)
        {
            EXPECT_EQ(std::vector<KvSideTrackIndex>(moves[0]->getTracks().begin(), moves[0]->getTracks().end()),
                      c.pairs);
            EXPECT_EQ(moves[0]->getTarget(), (KvSideTrackIndex{c.target_side, c.insert_index}));
        }
        // Lets the state machine finish the move before the next case replaces the sides under it.
        ASSERT_TRUE(settle());
    }

    // A side above the selected tracks: nothing moves, one assertion for it.
    ASSERT_TRUE(KV::Test::makeProject({{100, 100}, {100, 100}}));
    rebuild();
    // The topmost selected row is now a side, not a track. Its two tracks are selected as well,
    // but the log must hold the message once and not once for each row.
    select({side(1), track(1, 0), track(1, 1)});
    m_recorder.clear();
    KV::Test::KvLogCapture log;
    {
        // The block limits the expected failed check to the drop itself. The log capture stands
        // outside it, so it can still be counted after the delivery.
        const KV::Test::KvExpectedFailedChecks expected("Unknown TreeView Item Dropped");
        side(0)->itemDropped(rowDrop(), 0);
    }
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_recorder.events<KvEventMoveTracks>().empty());
    EXPECT_EQ(log.count("Unknown TreeView Item Dropped"), 1);
}

TEST_F(KvTracksTreeTest, TheSelectionFollowsItsTracksAcrossRebuilds)
{
    show({{100, 200, 300}, {400}});
    select({track(0, 1)});
    // The move goes through the state machine; the tree is rebuilt after it.
    side(1)->itemDropped(rowDrop(), 0);
    ASSERT_TRUE(settle());
    ASSERT_EQ(tree().getNumSelectedItems(), 1);
    // The item selected before the move was replaced by the rebuild, so the selected one is asked
    // for again and its place read from it.
    auto* moved = dynamic_cast<KV::UI::KvTracksTreeViewItemTrack*>(tree().getSelectedItem(0));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getSideIndex(), 1);
    EXPECT_EQ(moved->getTrackIndex(), 0);
    // makeProject writes the indices into the title once, so the title still names the old place.
    // It proves that this is the moved track and not "Track 1.0", which stood at this index
    // before.
    EXPECT_EQ(storedTitle(1, 0), "Track 0.1");

    // A rebuild for new effect settings keeps it and reports it again.
    m_recorder.clear();
    rebuild();
    // Waits for one report or more, and the exact count is checked afterwards. A selection
    // reported twice then shows up as a wrong count and not as a wait that runs out.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_recorder.count(17) >= 1; }));
    ASSERT_EQ(tree().getNumSelectedItems(), 1);
    EXPECT_EQ(dynamic_cast<KV::UI::KvTracksTreeViewItemTrack*>(tree().getSelectedItem(0))->getTrackIndex(), 0);
    EXPECT_EQ(m_recorder.count(17), 1);
}

// While sides or tracks change the tree refers to none of them, and it gets
// them back whatever ends the processing.
TEST_F(KvTracksTreeTest, TheTreeHoldsNoItemsWhileSidesOrTracksChange)
{
    show({{100, 200}, {300}});
    const std::pair<StateMachineClient::EventId, StateMachineClient::EventId> cases[] = {
        {StateMachineClient::EventId::AddSide, StateMachineClient::EventId::TracksProcessingDidFinish},
        {StateMachineClient::EventId::LoadProject, StateMachineClient::EventId::ProjectProcessingDidCancel},
        {StateMachineClient::EventId::MoveTracks, StateMachineClient::EventId::TracksProcessingDidCancel},
        {StateMachineClient::EventId::NewProject, StateMachineClient::EventId::ProjectProcessingDidFinish}};
    for (const auto& [leaving, ending] : cases)
    {
        SCOPED_TRACE(static_cast<int>(leaving));
        // Selected while the items still exist. The same track must be selected again after the
        // entry, though by then a new item stands for it.
        select({track(0, 1)});
        tree().StateExit(StateId::DiscLayout, std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::AddSide>>());
        EXPECT_EQ(tree().getNumRowsInTree(), 1) << "only the empty header";
        EXPECT_EQ(tree().getRootItem()->getNumSubItems(), 0);
        StateMachineClient::EventPtr end;
        // The event's id is a template argument, so a value known only at run time has to be
        // turned into a type by hand. The default stands for ProjectProcessingDidFinish; an ending
        // added to the table needs a case of its own here, or it is sent as that event.
        switch (ending)
        {
        case StateMachineClient::EventId::TracksProcessingDidFinish:
            end = std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::TracksProcessingDidFinish>>();
            break;
        case StateMachineClient::EventId::ProjectProcessingDidCancel:
            end = std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::ProjectProcessingDidCancel>>();
            break;
        case StateMachineClient::EventId::TracksProcessingDidCancel:
            end = std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::TracksProcessingDidCancel>>();
            break;
        default:
            end = std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::ProjectProcessingDidFinish>>();
            break;
        }
        tree().StateEntry(StateId::DiscLayout, end);
        // The header, two sides and three tracks: the rows are back as soon as StateEntry returns,
        // without a pass through the message loop.
        EXPECT_EQ(tree().getNumRowsInTree(), 1 + 2 + 3);
        ASSERT_EQ(tree().getNumSelectedItems(), 1);
        EXPECT_EQ(tree().getSelectedItem(0), track(0, 1));
    }

    // Saving a project changes no side: the items stay.
    auto* before = track(0, 0);
    tree().StateExit(StateId::DiscLayout, std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::SaveProject>>());
    // The address shows that the item was kept, not built again. Nothing is read through the old
    // pointer, so the comparison would also be harmless had the item been deleted.
    EXPECT_EQ(track(0, 0), before);
    tree().StateEntry(StateId::DiscLayout,
                      std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::ProjectProcessingDidCancel>>());
    EXPECT_EQ(track(0, 0), before);
}

// A row pressed while a change of the tracks has taken the rows away (the
// tree holds none of the project's items) is chosen once the rows are back,
// found again by the side or track that stood where the press was, wherever
// it stands now; a row the change took away is answered with a box.
TEST_F(KvTracksTreeTest, ARowPressedWhileTheRowsAreAwayIsChosenOnceTheyAreBack)
{
    struct Case
    {
        const char* name;
        // The row pressed: side B's, else track B.1's.
        bool side_b;
        // The track the change removes.
        int removed_side;
        int removed_track;
    };
    // In the first two cases a track of side A goes, so the pressed row moves up by one track row.
    // In the third the pressed track itself goes and the second track of B takes over its index.
    const Case cases[] = {{"side B, moved up by a track of side A removed", true, 0, 0},
                          {"track B.1, moved up by a track of side A removed", false, 0, 1},
                          {"track B.1, removed", false, 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        show({{100, 200}, {300, 400}});
        // show is a helper, and a fatal assertion inside it leaves only the helper. Without this
        // check the test would go on with rows that may not exist.
        ASSERT_FALSE(HasFatalFailure());
        // The cast gives both branches of the conditional one common type, as the side and track
        // rows are different classes.
        juce::Component* row = c.side_b ? static_cast<juce::Component*>(sideRow(1)) : trackRow(1, 0);
        ASSERT_NE(row, nullptr);
        // Worked out while the row exists, in the tree's own coordinates, because the exit below
        // takes the row away and the place alone remains to be clicked.
        const auto at = tree().getLocalPoint(row, juce::Point<int>(20, row->getHeight() / 2));
        // Copied as a value, since the item it comes from is gone after the exit. The id, not the
        // index, tells at the end whether the right row was chosen.
        const juce::Uuid pressed = c.side_b ? side(1)->getSideId() : track(1, 0)->getTrackId();

        tree().StateExit(StateId::DiscLayout,
                         std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::RemoveTracks>>());
        ASSERT_EQ(tree().getRootItem()->getNumSubItems(), 0);
        // The click goes to the tree itself, as no row component covers the place now. The tree
        // has to remember what stood there.
        KV::Test::clickMouse(tree(), at);
        {
            // The lock is confined to this block. If it were still held at the entry below, the
            // rebuild would find the project busy and the rows would not be back at once.
            KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                        KV_SOURCE_LOCATION);
            ASSERT_TRUE(lock.tryLock(AccessType::Write));
            lock.getAccess().getProjectData().getSidesRef()[static_cast<std::size_t>(c.removed_side)].removeTrack(
                c.removed_track, false);
        }
        tree().StateEntry(StateId::DiscLayout,
                          std::make_shared<KV::StateMachine::KvEvent<StateMachineClient::EventId::TracksProcessingDidFinish>>());
        ASSERT_TRUE(KV::Test::deliverPosted());

        // Side B loses a track in just one case, and that track is the pressed one.
        const bool gone = c.removed_side == 1;
        auto* chosen = c.side_b ? static_cast<juce::TreeViewItem*>(side(1)) : track(1, 0);
        if (gone)
        {
            // track(1, 0) exists in this case too: it is the track that moved into the removed
            // one's index. A choice made by index or by place would select it, so nothing may be
            // selected.
            EXPECT_EQ(tree().getNumSelectedItems(), 0);
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; }))
                << "the user is not told that the row went";
            EXPECT_EQ(KV::Test::alertMessage(*KV::Test::findAlertWindow()),
                      KV::Resources::translate(KV::Resources::TextIdMainTracksSectionRowGoneMessage));
            // Closes the box so that the next test starts without one, and the number returned
            // shows that there was exactly one.
            EXPECT_EQ(KV::Test::closeAlertsLeftOpen().size(), 1U);
            continue;
        }
        ASSERT_NE(chosen, nullptr);
        // The pressed point now lies on another row, or on none. This makes the checks below
        // meaningful, as a choice by position could not pass them.
        EXPECT_NE(tree().getItemAt(at.y), chosen) << "the row has moved";
        ASSERT_EQ(tree().getNumSelectedItems(), 1);
        EXPECT_EQ(tree().getSelectedItem(0), chosen);
        EXPECT_EQ(c.side_b ? side(1)->getSideId() : track(1, 0)->getTrackId(), pressed);
        EXPECT_TRUE(KV::Test::closeAlertsLeftOpen().empty());
    }
}

TEST_F(KvTracksTreeTest, ARebuildThatFindsTheDataBusyIsRetried)
{
    show({{100, 200}});
    {
        // Keeps the project busy until the end of the block. The rebuild then clears the items and
        // can put nothing in their place.
        KV::Test::KvProjectDataLockHolder holder(AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        rebuild();
        EXPECT_EQ(tree().getRootItem()->getNumSubItems(), 0);
        // Time for retries to run and fail while the data are held. The second look at the root
        // shows that none of them filled the tree without the lock.
        pumpMessageLoopFor(std::chrono::milliseconds(120));
        EXPECT_EQ(tree().getRootItem()->getNumSubItems(), 0);
    }
    // No further rebuild is asked for: the tree's own retry must bring the header, one side and
    // two tracks, four rows.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return tree().getNumRowsInTree() == 4; }));
}

// A temporary folder tree that lives as long as the object. It mixes audio names, a hidden file,
// plain text files and a nested folder.
class KvDroppedFilesFolder
{
public:
    KvDroppedFilesFolder()
    {
        // createTempFile only chooses an unused path, so the folder has to be created before
        // anything is put into it.
        m_root.createDirectory();
        for (const char* name : {"a.wav", "x.txt", "folder/c.wav", "folder/b.flac", "folder/.hidden.wav",
                                 "folder/notes.txt", "folder/sub/d.mp3", "folder/sub/E.WAV"})
        {
            auto file = m_root.getChildFile(name);
            // Names such as "folder/sub/d.mp3" lie deeper than the root, and the folders on the
            // way must exist before the text is written.
            file.getParentDirectory().createDirectory();
            file.replaceWithText("not audio: the tree looks at names only");
        }
    }
    ~KvDroppedFilesFolder() { m_root.deleteRecursively(); }
    // Also gives a file for a name that was not created, which is how a test gets a dropped entry
    // that does not exist.
    juce::File operator[](const char* name) const { return m_root.getChildFile(name); }

private:
    juce::File m_root = juce::File::createTempFile("dropped");
};

// Folders are searched with their subfolders. Hidden files, other extensions and entries that do
// not exist are left out, and an extension in capitals counts as well.
TEST(KvTracksTreeFiles, DroppedFoldersGiveTheirVisibleAudioFilesInNameOrder)
{
    KvDroppedFilesFolder folder;
    const auto names = [](const juce::Array<juce::File>& files)
    {
        juce::StringArray list;
        for (const auto& file : files)
            list.add(file.getFileName());
        return list.joinIntoString(",");
    };
    struct Case
    {
        std::vector<const char*> dropped;
        // Expanding a folder sorts the list collected so far by file name, without the path; an
        // entry after the folder is added at the end. So "a.wav" dropped before the folder lands
        // between "E.WAV" and "b.flac", while dropped after it "a.wav" comes last.
        const char* expected;
    };
    // Names compare code point by code point: capitals first.
    const Case cases[] = {{{"a.wav", "folder"}, "E.WAV,a.wav,b.flac,c.wav,d.mp3"},
                          {{"folder", "a.wav"}, "E.WAV,b.flac,c.wav,d.mp3,a.wav"},
                          {{"x.txt", "folder/notes.txt", "missing.wav"}, ""},
                          {{"folder/sub"}, "E.WAV,d.mp3"}};
    for (const auto& c : cases)
    {
        juce::Array<juce::File> files;
        for (const char* name : c.dropped)
            files.add(folder[name]);
        // Works in place: the array holds the dropped entries before the call and the accepted
        // files after it.
        KV::UI::KvTracksTreeView::collectDroppedFiles(files);
        EXPECT_EQ(names(files), c.expected);
    }
}

TEST_F(KvTracksTreeTest, AFileDragIsTakenOnlyForAudioFilesAndFolders)
{
    show({{100}});
    // The command becomes enabled some time after the project is shown. With it enabled, a refusal
    // below can only come from the files themselves.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [] { return InterfaceManager().getInterface<KV::UI::KvICommandHandler>()->isCommandEnabled(KV::UI::KvCommandIdentifier::TracklistAddTracks); }));
    KvDroppedFilesFolder folder;
    // One unsupported entry is enough to refuse the whole drag, even next to an audio file. The
    // extension is compared without regard to case.
    const std::pair<juce::StringArray, bool> cases[] = {
        {{folder["a.wav"].getFullPathName()}, true},
        {{folder["folder/sub/E.WAV"].getFullPathName()}, true},
        {{folder["folder"].getFullPathName()}, true},
        {{folder["x.txt"].getFullPathName(), folder["a.wav"].getFullPathName()}, false}};
    for (const auto& [files, interested] : cases)
        EXPECT_EQ(tree().isInterestedInFileDrag(files), interested) << files[0];

    // Passing over the tree selects the row under the pointer; leaving clears it.
    const auto y = track(0, 0)->getItemPosition(true).getY() + track(0, 0)->getItemHeight() / 2;
    tree().fileDragEnter({folder["a.wav"].getFullPathName()}, 10, y);
    EXPECT_TRUE(track(0, 0)->isSelected());
    EXPECT_TRUE(tree().isFileDragActive());
    tree().fileDragExit({});
    EXPECT_EQ(tree().getNumSelectedItems(), 0);
    EXPECT_FALSE(tree().isFileDragActive());
}

TEST_F(KvTracksTreeTest, ReturnSwitchesTheSideAndMovesThePlayheadAfterTheSwitch)
{
    // Side A is shorter than the place the playhead is sent to on B.
    show({{1000}, {5000, 5000}});
    ASSERT_EQ(playhead(), 0);

    // Same side: the playhead moves at once, no switch.
    tree().clearSelectedItems();
    // Selected without a notification, because a selection that is announced can itself switch the
    // current side. The switches counted afterwards then come from the Return key.
    track(0, 0)->setSelected(true, true, juce::dontSendNotification);
    m_recorder.clear();
    EXPECT_TRUE(tree().keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(m_recorder.events<KV::StateMachine::KvEventSwitchCurrentSide>().empty());

    // Another side's track: the switch first, then the playhead on the new side.
    track(1, 1)->setSelected(true, true, juce::dontSendNotification);
    EXPECT_TRUE(tree().keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_TRUE(settle());
    const auto switches = m_recorder.events<KV::StateMachine::KvEventSwitchCurrentSide>();
    // Looks at the first switch posted and leaves room for further ones, so the check does not
    // depend on how often the tree asks for the same side.
    ASSERT_FALSE(switches.empty());
    EXPECT_EQ(switches.front()->getSideIndex(), 1);
    // The second track of B starts at sample 5000, after the first track's 5000 samples. Side A
    // has just 1000 samples, so the playhead cannot get there unless the switch has come first.
    EXPECT_EQ(playhead(), 5000);

    // A side row of another side switches without moving the playhead.
    m_recorder.clear();
    // A side row leaves the playhead alone. Were it treated like a track row, the position would
    // become 0, the start of A; instead 5000 is brought back to 999, the last sample of the
    // shorter side.
    side(0)->setSelected(true, true, juce::dontSendNotification);
    EXPECT_TRUE(tree().keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    ASSERT_TRUE(settle());
    ASSERT_FALSE(m_recorder.events<KV::StateMachine::KvEventSwitchCurrentSide>().empty());
    EXPECT_EQ(m_recorder.events<KV::StateMachine::KvEventSwitchCurrentSide>().front()->getSideIndex(), 0);
    // The playback keeps a position inside the side: the last sample of A.
    EXPECT_EQ(playhead(), 1000 - 1) << "not moved by the side row";

    // Left and right never open or close anything, with or without a selection.
    for (const int key : {juce::KeyPress::leftKey, juce::KeyPress::rightKey})
    {
        // True means that the key was used, so nothing else acts on it. JUCE's own tree would
        // close or open the selected item with these keys.
        EXPECT_TRUE(tree().keyPressed(juce::KeyPress(key)));
        tree().clearSelectedItems();
        EXPECT_TRUE(tree().keyPressed(juce::KeyPress(key)));
        EXPECT_TRUE(side(0)->isOpen());
    }
}

TEST_F(KvTracksTreeTest, TheGainKnobStoresOnceWhenTheDragEnds)
{
    show({{1000, 1000}});
    auto* row = trackRow(0, 1);
    ASSERT_NE(row, nullptr);
    auto& knob = row->gainControl().knob();
    const auto centre = knob.getLocalBounds().getCentre();

    // 200 pixels span the whole range -24..24: 25 pixels up are +6 dB.
    // The announcement rebuilds the tree: the row is replaced meanwhile.
    KV::Test::dragMouse(knob, {centre, centre.translated(0, -10), centre.translated(0, -25)});
    // The pointer is dropped at once, because the delivery below rebuilds the tree and deletes
    // this row.
    row = nullptr;
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_DOUBLE_EQ(storedTrackGain(0, 1), 6.0);
    // The drag passes 10 pixels on its way, which is 10 * 48 / 200 = 2.4 dB. A single message
    // shows that such values in between are not stored.
    EXPECT_EQ(m_recorder.count(22), 1);

    // A click without a drag writes nothing (long enough after the drag not
    // to make a double click, which restores the default).
    ASSERT_TRUE(settle());
    pumpMessageLoopFor(std::chrono::milliseconds(700));
    waitForRows();
    m_recorder.clear();
    // Looked up again after the rebuild. The new row must also show the stored gain, which proves
    // that it reads the project.
    row = trackRow(0, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->gainControl().valueLabel().getText(), "6.0");
    KV::Test::clickMouse(row->gainControl().knob());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(m_recorder.count(22), 0);
    EXPECT_DOUBLE_EQ(storedTrackGain(0, 1), 6.0);

    // With the data busy the drag is shown but not stored.
    auto& busy_knob = row->gainControl().knob();
    {
        KV::Test::KvProjectDataLockHolder holder(AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        // 50 pixels down are 50 * 48 / 200 = 12 dB less, so the label goes from 6.0 to -6.0. The
        // row can still be used after the delivery, since without a stored change nothing is
        // announced that would rebuild it.
        KV::Test::dragMouse(busy_knob, {centre, centre.translated(0, 50)});
        ASSERT_TRUE(KV::Test::deliverPosted());
        EXPECT_EQ(row->gainControl().valueLabel().getText(), "-6.0");
    }
    // Read after the holder's block, because the stored gain cannot be read while the project is
    // held for writing.
    EXPECT_DOUBLE_EQ(storedTrackGain(0, 1), 6.0);
    EXPECT_EQ(m_recorder.count(22), 0);
}

// Another thread writes the gains (as the self-test's sweep does) while a
// row is built: the row reads the gain only under the lock, so once the
// project is free, and then shows the stored gain. No failed check.
TEST_F(KvTracksTreeTest, ARowBuiltWhileAnotherThreadWritesReadsItsGainOnceFree)
{
    show({{1000, 1000}});
    {
        // Stores 6 dB directly in the project. The lock ends with this block, as the holder below
        // needs the project for itself.
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(AccessType::Write));
        auto gain = lock.getAccess()
                        .getProjectData()
                        .getSidesRef()[0]
                        .getTrackRef(1)
                        .getEffectsContainerRef()
                        .getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>();
        ASSERT_TRUE(gain->AudioGain.set(units::KV::level::pseudo_dB_t(6.0), Orlisk::Typewrapper::ChangeOptions::None,
                                        Orlisk::Typewrapper::ChangeSource::Setter));
    }
    auto* item = track(0, 1);
    ASSERT_NE(item, nullptr);
    // Looks for the control among the row's children so that its absence can be reported as null,
    // which the row's own accessor, used elsewhere for a control that exists, is not suited to.
    const auto gainControlOf = [](juce::Component& row) -> KV::UI::KvRowGainControl*
    {
        for (auto* child : row.getChildren())
            if (auto* control = dynamic_cast<KV::UI::KvRowGainControl*>(child))
                return control;
        return nullptr;
    };
    // Declared outside the block below: the row has to outlive the holder to show what it does
    // once the project is free.
    std::unique_ptr<KV::UI::KvTracksTreeViewComponentTrack> row;
    {
        KV::Test::KvFailedCheckRecorder failed_checks;
        KV::Test::KvProjectDataLockHolder holder(AccessType::Write);
        ASSERT_TRUE(holder.isHeld());
        // Built by hand from the tree's item, so that its construction falls exactly into the time
        // when the data are held.
        row = std::make_unique<KV::UI::KvTracksTreeViewComponentTrack>(*item);
        EXPECT_EQ(gainControlOf(*row), nullptr) << "nothing read beside the writer";
        EXPECT_TRUE(failed_checks.expressions().empty());
    }
    // Nothing is called on the row after the release. It has to try again by itself and add its
    // gain control when it gets the lock.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return gainControlOf(*row) != nullptr; }));
    EXPECT_EQ(gainControlOf(*row)->valueLabel().getText(), "6.0");
    EXPECT_TRUE(gainControlOf(*row)->isVisible());
}

TEST_F(KvTracksTreeTest, TheGainControlOutlivesTheEffectsItWasBuiltOn)
{
    show({{1000}});
    auto* row = trackRow(0, 0);
    ASSERT_NE(row, nullptr);
    // Weak, so that the test does not keep the gain alive itself. The pointer returned by the
    // helper is gone at the end of this statement.
    const std::weak_ptr<KV::Data::KvAudioEffectGain> old_gain = trackGainEffect(0, 0);
    {
        // The effects are replaced (as a confirmed dialog does) before the row is rebuilt.
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(AccessType::Write));
        auto& track = lock.getAccess().getProjectData().getSidesRef()[0].getTrackRef(0);
        // The clone brings its own effect objects, and the project lets go of the old ones. From
        // here on the row's control is what keeps the old gain alive.
        track.setEffectsContainer(*track.getEffectsContainerRefConst().clone());
    }
    EXPECT_FALSE(old_gain.expired()) << "the row's control still holds the old gain";
    // Works the control while its gain is no longer the project's. It must not touch freed memory,
    // and the change is still announced once.
    KV::Test::doubleClickMouse(row->gainControl().knob(), row->gainControl().knob().getLocalBounds().getCentre());
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(m_recorder.count(22), 1);
}

TEST_F(KvTracksTreeTest, ATitleCommitAlwaysResumesTheCommands)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    show({{1000, 1000}});
    struct Case
    {
        const char* name;
        const char* typed;
        bool escape;
        // The project is held while the key is pressed and released right afterwards.
        bool busy;
        // The title expected in the project at the end, whether it was stored at once, stored
        // later or put back by Escape.
        const char* stored;
    };
    // Markup is kept as plain characters, and an empty title is accepted. The escaped case expects
    // the title given by makeProject, which is why each case starts from a fresh project.
    const Case cases[] = {{"typed and confirmed", "New <b>title</b>", false, false, "New <b>title</b>"},
                          {"emptied", "", false, false, ""},
                          {"escaped", "ignored", true, false, "Track 0.1"},
                          {"data busy", "kept", false, true, "kept"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KV::Test::makeProject({{1000, 1000}}));
        rebuild();
        auto* row = trackRow(0, 1);
        ASSERT_NE(row, nullptr);
        m_recorder.clear();
        row->editTrackTitle();
        auto* editor = row->titleLabel().getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        // The label lets clicks through while it is not being edited, as the last check of the
        // loop shows. During the edit it has to take them.
        EXPECT_TRUE(takesClicks(row->titleLabel()));
        editor->setText(c.typed);
        {
            KV::Test::KvFailedCheckRecorder failed_checks;
            // Held through a pointer because just one case needs it. It is released at the end of
            // the block, before the stored title is read.
            std::unique_ptr<KV::Test::KvProjectDataLockHolder> holder;
            if (c.busy)
                holder = std::make_unique<KV::Test::KvProjectDataLockHolder>(AccessType::Write);
            // Return takes the typed text, Escape puts the old one back.
            KV::Test::pressKey(*editor, juce::KeyPress(c.escape ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
            EXPECT_TRUE(failed_checks.expressions().empty()) << "a busy project is no fault";
            if (c.busy)
            {
                EXPECT_EQ(m_recorder.count(18), 0) << "nothing stored while busy";
            }
        }
        ASSERT_TRUE(KV::Test::deliverPosted());
        // A title typed while the project was busy is stored a moment later.
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return m_recorder.count(18) == 1; }));
        // Escape counts as a commit too: the old title is stored and one title message is posted.
        // The waiting above therefore fits all four cases.
        EXPECT_EQ(storedTitle(0, 1), c.stored);
        EXPECT_EQ(m_recorder.count(39), 1);
        // One resume for the one pause, however the edit ended. A missing resume would leave the
        // commands paused after the editor has closed.
        EXPECT_EQ(m_recorder.count(40), 1);
        EXPECT_EQ(m_recorder.count(18), 1);
        EXPECT_FALSE(takesClicks(row->titleLabel()));
    }
}

TEST_F(KvTracksTreeTest, TheEffectsDialogChangesTheTrackOnlyWhenConfirmed)
{
    show({{1000, 1000}});
    struct Case
    {
        const char* name;
        const char* button;
        bool rebuild_while_open;
        // The project is replaced while the dialog is open, so the track it was opened for no
        // longer exists.
        bool track_gone;
        bool busy;
        bool replaced;
    };
    const Case cases[] = {{"cancelled", "Cancel", false, false, false, false},
                          {"confirmed", "Ok", false, false, false, true},
                          {"tree rebuilt meanwhile", "Ok", true, false, false, true},
                          {"track gone meanwhile", "Ok", true, true, false, false},
                          {"data busy", "Ok", false, false, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KV::Test::makeProject({{1000, 1000}}));
        rebuild();
        // Keeps the old gain alive for the whole case, so a new gain cannot be given the same
        // address and the comparison at the end is reliable.
        const auto before = trackGainEffect(0, 1);
        auto* row = trackRow(0, 1);
        ASSERT_NE(row, nullptr);
        m_recorder.clear();
        row->showTrackEffects();
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow("Effect Settings") != nullptr; }));
        if (c.track_gone)
        {
            // The same lengths give a project of the same shape, but its tracks are new ones.
            // Another track now stands at this place, and a confirmed dialog must not change it
            // just because the indices fit.
            ASSERT_TRUE(KV::Test::makeProject({{1000, 1000}}));
        }
        if (c.rebuild_while_open)
            rebuild();
        std::unique_ptr<KV::Test::KvProjectDataLockHolder> holder;
        // Taken after the rebuild, which needs the project itself, and before the button, so that
        // the confirmation is what meets the busy data.
        if (c.busy)
            holder = std::make_unique<KV::Test::KvProjectDataLockHolder>(AccessType::Write);
        KV::Test::KvLogCapture log;
        ASSERT_TRUE(KV::Test::pressButton(*KV::Test::findDialogWindow("Effect Settings"), c.button));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findDialogWindow("Effect Settings") == nullptr; }));
        ASSERT_TRUE(KV::Test::deliverPosted());
        // Released before the stored effects are read below; on an empty pointer this does
        // nothing.
        holder.reset();
        // Opening the dialog pauses the commands once and closing it resumes them once, whether it
        // was cancelled, confirmed or could not store.
        EXPECT_EQ(m_recorder.count(39), 1);
        EXPECT_EQ(m_recorder.count(40), 1);
        EXPECT_EQ(m_recorder.count(22), c.replaced ? 1 : 0);
        // Left out for a replaced project: its gain differs from the old one anyway, so the
        // comparison would say nothing about the dialog.
        if (!c.track_gone)
        {
            // A confirmed dialog puts in new effects even when no value was changed, as here. That
            // is visible in the pointer and not in the gain.
            EXPECT_EQ(trackGainEffect(0, 1) != before, c.replaced);
        }
        if (c.busy)
        {
            EXPECT_GE(log.count("TryLockError"), 1);
            // The user is told that the change was not stored.
            ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; }));
            // Ends the box, which would otherwise stay open after the test.
            KV::Test::findAlertWindow()->exitModalState(0);
            ASSERT_TRUE(KV::Test::deliverPosted());
        }
    }
}
} // namespace

namespace
{
TEST_F(KvTracksTreeTest, RowsScreenshot)
{
    KV_TEST_ON_PRIVATE_DISPLAY();
    show({{441000, 9045792, 44100}, {88200}}, 1, 520, 330);
    {
        KV::ProjectHandling::KvProjectDataLock lock(KV::ProjectHandling::LockFlags::NoLockInConstructor,
                                                    KV_SOURCE_LOCATION);
        ASSERT_TRUE(lock.tryLock(AccessType::Write));
        auto& side = lock.getAccess().getProjectData().getSidesRef()[0];
        const double gains[] = {0.0, 6.5, -12.0};
        for (int t = 0; t < 3; ++t)
            side.getTrackRef(t)
                .getEffectsContainerRef()
                .getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>()
                ->AudioGain.set(units::KV::level::pseudo_dB_t(gains[t]), Orlisk::Typewrapper::ChangeOptions::None,
                                Orlisk::Typewrapper::ChangeSource::Setter);
        // Switches on an effect besides the gain for the second track alone, so exactly one of the
        // three effects buttons has to be lit.
        side.getTrackRef(1)
            .getEffectsContainerRef()
            .getEffect<KV::Data::KvEffectId::HighPass, KV::Data::KvAudioEffectHighPass>()
            ->EffectEnabled.set(true, Orlisk::Typewrapper::ChangeOptions::None, Orlisk::Typewrapper::ChangeSource::Setter);
    }
    // The values went straight into the project, so the rows are built again to read them.
    rebuild();
    // The selection makes A current; B is made current again as the Return
    // key on its row would.
    select({track(0, 2)});
    ASSERT_TRUE(settle());
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEventSwitchCurrentSide>(1);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(side(1)->isCurrentSide());
    EXPECT_FALSE(side(0)->isCurrentSide());
    tree().grabKeyboardFocus();
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return tree().hasKeyboardFocus(true); }));
    ASSERT_TRUE(KV::Test::deliverPosted());

    const char* gains[] = {"0.0", "6.5", "-12.0"};
    for (int t = 0; t < 3; ++t)
    {
        ASSERT_NE(trackRow(0, t), nullptr);
        EXPECT_EQ(trackRow(0, t)->numberLabel().getText(), "0" + juce::String(t + 1));
        EXPECT_EQ(trackRow(0, t)->gainControl().valueLabel().getText(), gains[t]);
        EXPECT_EQ(trackRow(0, t)->effectsButton().getToggleState(), t == 1) << "lit only with an effect besides gain";
    }
    // 205.12 s at 44.1 kHz are 205 * 44100 + 5292 = 9045792 samples.
    EXPECT_EQ(trackRow(0, 1)->durationLabel().getText(), "03:25.120");
    // The two tracks before it have 441000 + 9045792 = 9486792 samples, and divided by 44100 that
    // is 215.12 s, or 3 minutes 35.12 seconds.
    EXPECT_EQ(trackRow(0, 2)->startLabel().getText(), "03:35.120");
    EXPECT_EQ(sideRow(0)->getHeight(), 35);
    EXPECT_EQ(sideRow(1)->getHeight(), 45);

    KV::Test::KvStyleProbe style;
    const juce::Colour panel = style.colour(17);
    // Gives a place in screen coordinates, because the picture is taken of the whole root window
    // and not of the tree.
    const auto at = [&](KV::UI::KvTracksTreeViewComponentTrack* row)
    {
        // Inside the row, right of the title text and left of the gain column.
        auto point = row->getScreenPosition();
        return juce::Point<int>(point.x + row->gainControl().getX() - 8, point.y + 3);
    };
    // Once the rows are painted, the selected one in its colour.
    const auto screen = KV::Test::captureRootWindowWhen(
        [&](const juce::Image& shot)
        {
            // Waits for a selected and an unselected row. The row with the odd index is left to
            // the checks below, so a wrong colour there is reported as a pixel and not as a wait
            // that runs out.
            const auto selected = at(trackRow(0, 2));
            const auto even = at(trackRow(0, 0));
            return KV::Test::isNearColour(shot.getPixelAt(selected.x, selected.y),
                                          panel.overlaidWith(style.colour(38).withAlpha(0.3f))) &&
                   KV::Test::isNearColour(shot.getPixelAt(even.x, even.y), panel);
        });
    // Written before the pixel checks, so the picture is there to look at when one of them fails.
    KV::Test::writeArtefact(screen, "tree-rows.png");
    const auto odd = at(trackRow(0, 1));
    KV_EXPECT_PIXEL(screen, odd.x, odd.y, panel.overlaidWith(style.colour(37).withAlpha(0.7f)).getARGB());
    // Index 2 would be plain like index 0, but the selection lays its own colour over the panel.
    const auto selected = at(trackRow(0, 2));
    KV_EXPECT_PIXEL(screen, selected.x, selected.y, panel.overlaidWith(style.colour(38).withAlpha(0.3f)).getARGB());
    const auto even = at(trackRow(0, 0));
    KV_EXPECT_PIXEL(screen, even.x, even.y, panel.getARGB());
}
} // namespace

namespace
{
// Where dropped files go: the row under the pointer names the place.
TEST_F(KvTracksTreeTest, DroppedFilesGoWhereThePointerIs)
{
    juce::TemporaryFile folder("drop");
    // Writes a real WAV file, creating the folder on the way, because the posted event is carried
    // out and the file is then read.
    const auto tone = KV::Test::writeToneFile(folder.getFile().getChildFile("t.wav"));
    ASSERT_TRUE(tone.existsAsFile());
    show({{100}});
    KV::StateMachine::KvPoster::postEventAsync<KV::StateMachine::KvEvent<StateMachineClient::EventId::NewProject>>();
    ASSERT_TRUE(settle());
    struct Case
    {
        const char* name;
        // A function and not a number: the cases are listed before the project is filled, and the
        // items measured here exist only after the rebuild inside the loop.
        std::function<int()> y;
        int side;
        int track;
    };
    // The middle of the item's own row (its position spans its sub-items too).
    const auto centreOf = [](juce::TreeViewItem* item)
    { return item->getItemPosition(true).getY() + item->getItemHeight() / 2; };
    // A side row means the place before its first track, and a track row the place after that
    // track: row 1 of side A gives index 2. The header and the space below the rows both name no
    // side, -1, and are told apart by the track index, 0 against -1.
    const Case cases[] = {{"header row", [&] { return centreOf(tree().getRootItem()); }, -1, 0},
                          {"side row", [&] { return centreOf(side(1)); }, 1, 0},
                          {"track row", [&] { return centreOf(track(0, 1)); }, 0, 2},
                          {"below the rows", [&] { return tree().getHeight() - 2; }, -1, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(KV::Test::makeProject({{100, 100, 100}, {100}}));
        rebuild();
        m_recorder.clear();
        tree().filesDropped({tone.getFullPathName()}, 20, c.y());
        ASSERT_TRUE(KV::Test::deliverPosted());
        const auto adds = m_recorder.events<KV::StateMachine::KvEventAddTracks>();
        ASSERT_EQ(adds.size(), 1u);
        EXPECT_EQ(adds[0]->getSideIndex(), c.side);
        EXPECT_EQ(adds[0]->getTrackIndex(), c.track);
        EXPECT_FALSE(tree().isFileDragActive());
        // The add is really carried out, so it has to end before the next case replaces the sides.
        ASSERT_TRUE(settle());
    }
    // Nothing supported among the dropped entries: nothing posted.
    m_recorder.clear();
    tree().filesDropped({folder.getFile().getChildFile("notes.txt").getFullPathName()}, 20, 5);
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_TRUE(m_recorder.events<KV::StateMachine::KvEventAddTracks>().empty());
}

TEST_F(KvTracksTreeTest, ReturnOnASelectedSideRowSwitchesToIt)
{
    // B is current already, so selecting its row asks for no switch itself.
    show({{100}, {100}}, 1);
    ASSERT_NE(sideRow(1), nullptr);
    // The fields are the name, whether the row is selected, the modifier keys, and whether the row
    // uses the key. Return counts on a selected row without modifiers; Shift or Control is enough
    // to refuse it.
    const std::tuple<const char*, bool, juce::ModifierKeys, bool> cases[] = {
        {"not selected", false, juce::ModifierKeys(), false},
        {"with shift", true, juce::ModifierKeys(juce::ModifierKeys::shiftModifier), false},
        {"with control", true, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), false},
        {"selected", true, juce::ModifierKeys(), true}};
    for (const auto& [name, selected, modifiers, used] : cases)
    {
        SCOPED_TRACE(name);
        tree().clearSelectedItems();
        if (selected)
        {
            side(1)->setSelected(true, true, juce::dontSendNotification);
        }
        ASSERT_TRUE(settle());
        m_recorder.clear();
        // Asks the row itself, not the tree. JUCE offers a key answered with false to the parent
        // component, so the unused cases leave it to others.
        EXPECT_EQ(sideRow(1)->keyPressed(juce::KeyPress(juce::KeyPress::returnKey, modifiers, 0)), used);
        ASSERT_TRUE(KV::Test::deliverPosted());
        const auto switches = m_recorder.events<KV::StateMachine::KvEventSwitchCurrentSide>();
        // A switch is posted even though B is already current: the row does not compare the sides
        // before it asks.
        ASSERT_EQ(switches.size(), used ? 1u : 0u);
        if (used)
        {
            EXPECT_EQ(switches[0]->getSideIndex(), 1);
        }
        ASSERT_TRUE(settle());
    }
}
} // namespace
