/*
 * Checks the list of sides a project holds: adding, removing and resetting sides, moving tracks
 * between them, deleting master files, releasing audio from memory and the item groups built with
 * a project. Many tests fill the handler's project from letter strings, make one call and compare
 * the result as text, so a wrong label, order or owner shows in one comparison. Where an index is
 * refused, failed-check recorders watch the reports beside the exception. The audio tests use
 * generated master files instead, whose seeds follow the order in which the files are written.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include <stdexcept>
#include <string>
#include <vector>

#include "Components/ProjectData/KvProjectData.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Support/KvFailedChecks.h"

using namespace KV::Data;
using KV::StateMachine::KvSideTrackIndex;
using KV::Test::KvExpectedFailedChecks;
using KV::Test::KvFailedCheckRecorder;
using KV::Test::sampleCount;
using KV::Test::titles;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

namespace
{
class KvProjectDataTest : public KV::Test::KvProjectDataTestFixture
{
protected:
    KvProjectData& project() { return m_handler.getProjectData(); }

    // Sides made from letter strings, one track per letter titled by it:
    // {"ABC", "xy"} gives side 0 with A, B, C and side 1 with x, y.
    KvProjectData& projectWithTracks(const std::vector<std::string>& sides, int samples_each = 10)
    {
        // Table tests call this once per case on the same project, so it starts from a reset,
        // which leaves one empty side 0. Each later string adds a side; beyond the side limit
        // addSide hands back the last side, and further letters would pile up there.
        auto& data = project();
        data.reset();
        for (std::size_t i = 0; i < sides.size(); ++i)
        {
            auto& side = i == 0 ? data.getSideRef(0) : data.addSide();
            for (const char letter : sides[i])
            {
                const auto title = juce::String::charToString(letter);
                // The master file is only named, not written, which is enough for tests of order
                // and sums. Equal letters name the same file.
                side.addTrack(KvTrack("master" + title, title, 0, samples_each));
            }
        }
        return data;
    }

    void setSideLimit(int limit)
    {
        m_configuration.m_max_sides.set(limit, ChangeOptions::None, ChangeSource::Setter);
    }
};

// One text per side, label and titles joined by a colon: a side B with x and y gives "B:xy", an
// empty one "B:". Comparing the whole list covers the number of sides, their labels and the place
// of each track.
std::vector<std::string> layout(const KvProjectData& data)
{
    std::vector<std::string> sides;
    for (const auto& side : data.getSidesRefConst())
        sides.push_back(side.getLabel().toStdString() + ":" + titles(side));
    return sides;
}

// Text of the check that reports an index past the last side. It tests the upper bound only, so
// the tests expect no report for a negative index.
const std::string index_expression = "index < static_cast<int>(m_sides.size())";
} // namespace

TEST_F(KvProjectDataTest, NewProjectHasOneEmptySideA)
{
    const KvProjectData data;
    EXPECT_EQ(data.getNumSides(), 1);
    EXPECT_EQ(data.getSideRefConst(0).getLabel(), "A");
    EXPECT_EQ(data.getSideRefConst(0).getTrackCount(), 0);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(data.getMetadataRefConst().getTitle(), "New Project");
}

TEST_F(KvProjectDataTest, AddSideLabelsUpToTheSideLimit)
{
    auto& data = project();
    EXPECT_EQ(data.addSide().getLabel(), "B");
    EXPECT_EQ(data.addSide().getLabel(), "C");
    // Kept by reference so that the refused call below can be compared by address, not just by
    // label.
    KvSide& last = data.addSide();
    EXPECT_EQ(last.getLabel(), "D");

    KvFailedCheckRecorder checks;
    KvSide& refused = data.addSide();
    // At the limit addSide neither throws nor reports: it returns the existing last side. A caller
    // that needs a new side has to compare the number of sides before and after.
    EXPECT_EQ(&refused, &last);
    EXPECT_EQ(data.getNumSides(), 4);
    EXPECT_TRUE(checks.expressions().empty());

    // The limit is read at every call.
    data.reset();
    setSideLimit(2);
    EXPECT_EQ(data.addSide().getLabel(), "B");
    // With the limit at 2 the second call finds A and B already there and returns B again.
    EXPECT_EQ(data.addSide().getLabel(), "B");
    EXPECT_EQ(data.getNumSides(), 2);
}

TEST_F(KvProjectDataTest, RemoveSideRelabelsAndKeepsTheLastSide)
{
    struct Case
    {
        std::vector<std::string> sides;
        int index;
        std::vector<std::string> expected;
        int reports;
    };
    // The sides behind the removed one move up and are relabelled: without side 0, b and c become
    // A and B. A lone side stays, with its track. An index past the end is reported and one below
    // zero is not, but both leave the list alone without throwing.
    const std::vector<Case> cases{
        {{"a", "b", "c"}, 0, {"A:b", "B:c"}, 0},
        {{"a", "b", "c"}, 1, {"A:a", "B:c"}, 0},
        {{"a", "b", "c"}, 2, {"A:a", "B:b"}, 0},
        {{"a"}, 0, {"A:a"}, 0},
        {{"a", "b", "c"}, 5, {"A:a", "B:b", "C:c"}, 1},
        {{"a", "b", "c"}, -1, {"A:a", "B:b", "C:c"}, 0},
    };
    for (const auto& c : cases)
    {
        auto& data = projectWithTracks(c.sides);
        // Made only for the case that should report, and inside the loop, so that each case starts
        // with its own count.
        std::optional<KvExpectedFailedChecks> checks;
        if (c.reports > 0)
            checks.emplace(index_expression);
        data.removeSide(c.index);
        EXPECT_EQ(layout(data), c.expected) << "remove " << c.index;
        EXPECT_EQ(checks ? checks->count() : 0, c.reports) << "remove " << c.index;
    }
}

TEST_F(KvProjectDataTest, SideIndexOutsideTheListThrows)
{
    auto& data = projectWithTracks({"a", "b"});
    {
        // The inner block ends this expectation before the recorder below starts. Index 2 is the
        // first one past the end, and both the plain and the const access report it.
        const KvExpectedFailedChecks checks(index_expression);
        EXPECT_THROW(data.getSideRef(data.getNumSides()), std::out_of_range);
        EXPECT_THROW(static_cast<const KvProjectData&>(data).getSideRefConst(2), std::out_of_range);
        EXPECT_EQ(checks.count(), 2);
    }
    KvFailedCheckRecorder checks;
    EXPECT_THROW(data.getSideRef(-1), std::out_of_range);
    EXPECT_THROW(data.getSideRefConst(-1), std::out_of_range);
    EXPECT_TRUE(checks.expressions().empty());
}

TEST_F(KvProjectDataTest, ResetGivesNewMetadataWithoutMessageAndOneSide)
{
    KV::Test::KvMetadataMessageCounter messages;
    auto& data = projectWithTracks({"ab", "c", "d"});
    data.getMetadataRef().m_project_title = std::string("Loaded");
    // A copy, since the reset puts another id into the record.
    const auto old_id = data.getMetadataRefConst().m_project_id.get();

    data.reset();
    EXPECT_EQ(layout(data), std::vector<std::string>{"A:"});
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(data.getMetadataRefConst().getTitle(), "New Project");
    EXPECT_NE(data.getMetadataRefConst().m_project_id.get(), old_id);

    // A change announced after the reset is the only one that arrives.
    data.getMetadataRef().assignFrom(data.getMetadataRefConst(), false);
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&messages] { return messages.count() >= 1; }));
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(KvProjectDataTest, ResetSidesKeepsTheMetadata)
{
    auto& data = projectWithTracks({"ab", "c"});
    data.getMetadataRef().m_project_title = std::string("Kept");
    data.resetSides();
    EXPECT_EQ(layout(data), std::vector<std::string>{"A:"});
    EXPECT_EQ(data.getMetadataRefConst().getTitle(), "Kept");
}

TEST_F(KvProjectDataTest, MoveTrackWithinAndBetweenSides)
{
    struct Case
    {
        int from_side, from_track, to_side, to_track;
        std::vector<std::string> expected;
    };
    // The target index counts the tracks as they stand before the move. Moving b from 1 to 3 in
    // "abcd" puts it in front of d, so it ends at index 2: "acbd". Between sides nothing shifts in
    // the target first: y to index 2 gives "abycd".
    const std::vector<Case> cases{
        {0, 1, 0, 3, {"A:acbd", "B:xy"}}, // the side's own moveTrack(1, 3)
        {0, 0, 1, 7, {"A:bcd", "B:xya"}}, // past the end: appended
        {0, 0, 1, 2, {"A:bcd", "B:xya"}},
        {0, 0, 1, 0, {"A:bcd", "B:axy"}},
        {1, 1, 0, 2, {"A:abycd", "B:x"}},
    };
    for (const auto& c : cases)
    {
        auto& data = projectWithTracks({"abcd", "xy"}, 10);
        data.moveTrack(c.from_side, c.from_track, c.to_side, c.to_track);
        EXPECT_EQ(layout(data), c.expected);
        // Every track has 10 samples, so a side's stored sum has to follow its track count:
        // "abycd" must show 50 and the side left with x must show 10.
        for (const auto& side : data.getSidesRefConst())
            EXPECT_EQ(sampleCount(side), 10 * side.getTrackCount());
    }
    // Taking a track off its old side during a move must not count as removing it, which could
    // delete its master file.
    EXPECT_TRUE(m_handler.deleted.empty());
}

TEST_F(KvProjectDataTest, MoveTrackWithAnInvalidSideChangesNothing)
{
    auto& data = projectWithTracks({"ab", "x"});
    {
        // The expected text names the target index: moveTrack checks that one itself, before any
        // track leaves its side.
        const KvExpectedFailedChecks checks("to_side_index < static_cast<int>(m_sides.size())");
        EXPECT_THROW(data.moveTrack(0, 0, 2, 0), std::out_of_range);
        EXPECT_EQ(checks.count(), 1);
    }
    EXPECT_THROW(data.moveTrack(-1, 0, 0, 0), std::out_of_range);
    EXPECT_EQ(layout(data), (std::vector<std::string>{"A:ab", "B:x"}));
}

TEST_F(KvProjectDataTest, MoveTracksToSidePlacesThemAsOneBlock)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> sides;
        std::vector<KvSideTrackIndex> positions;
        KvSideTrackIndex target;
        std::vector<std::string> expected;
    };
    // The block stands in the order of the positions, in front of the track the target index named
    // before the move. In the first case the target is "2" in "012": x and 0 are taken out, 1
    // stays ahead of the target, and the block x0 goes between them, giving "1x02". In the third,
    // d and a go in front of c: "bdac".
    const std::vector<Case> cases{
        // T holds t0 t1 t2 (here "012"); x is at index 4 of the other side.
        {"one from another side, one of its own", {"012", "abcdx"}, {{1, 4}, {0, 0}}, {0, 2}, {"A:1x02", "B:abcd"}},
        {"nothing to move", {"012", "ab"}, {}, {0, 1}, {"A:012", "B:ab"}},
        {"all on the target side", {"abcd"}, {{0, 3}, {0, 0}}, {0, 2}, {"A:bdac"}},
        {"to the end", {"ab", "xyz"}, {{1, 2}, {1, 0}}, {0, 2}, {"A:abzx", "B:y"}},
        {"from two sides to the front", {"pq", "ab", "r"}, {{2, 0}, {0, 1}}, {1, 0}, {"A:p", "B:rqab", "C:"}},
        {"a position named twice moves once", {"ab", "xy"}, {{1, 0}, {1, 0}}, {0, 1}, {"A:axb", "B:y"}},
    };
    for (const auto& c : cases)
    {
        auto& data = projectWithTracks(c.sides, 5);
        juce::Array<KvSideTrackIndex> positions;
        for (const auto& position : c.positions)
            positions.add(position);
        data.moveTracksToSide(positions, c.target);
        EXPECT_EQ(layout(data), c.expected) << c.what;

        const auto& target = data.getSideRefConst(c.target.side_index);
        // A track also stores its place as an order key, which has to be renumbered for the tracks
        // the block pushed along, not just for the moved ones.
        for (int i = 0; i < target.getTrackCount(); ++i)
            EXPECT_EQ(target.getTrackRefConst(i).getOrderKey(), i) << c.what;
        for (const auto& side : data.getSidesRefConst())
            EXPECT_EQ(sampleCount(side), 5 * side.getTrackCount()) << c.what;
    }
    EXPECT_TRUE(m_handler.deleted.empty());
}

TEST_F(KvProjectDataTest, MoveTracksToSideChecksEveryPositionFirst)
{
    auto& data = projectWithTracks({"ab", "xy"});
    juce::Array<KvSideTrackIndex> positions;
    // The valid position comes first on purpose: if tracks were taken out while the list is still
    // being checked, x would be gone by the time index 5 throws.
    positions.add({1, 0});
    positions.add({1, 5});
    {
        const KvExpectedFailedChecks checks("index >= 0 && index < static_cast<int>(m_tracks.size())");
        EXPECT_THROW(data.moveTracksToSide(positions, {0, 0}), std::out_of_range);
    }
    // The target side is checked even when there is nothing to move.
    EXPECT_THROW(data.moveTracksToSide({}, {3, 0}), std::out_of_range);
    EXPECT_EQ(layout(data), (std::vector<std::string>{"A:ab", "B:xy"}));
}

// A move that would leave a side with more than 999 tracks is refused before
// anything changes, naming the side; one that leaves it 999 still happens.
TEST_F(KvProjectDataTest, MovesOntoAFullSideAreRefusedAndChangeNothing)
{
    constexpr int TrackLimitExceeded = 154;
    enum class Route
    {
        MoveTrack,
        MoveTracksToSide
    };
    struct Case
    {
        const char* what;
        Route route;
        int target_holds;
        std::vector<KvSideTrackIndex> positions;
        int code;
        const char* values;
        std::vector<std::string> other_sides; // after the move
        const char* back;                     // the target side's last tracks after the move
    };
    // The side is numbered from 1 here, so index 0 reads "Side:1", and the count is what the side
    // would have held: 999 + 1 or 998 + 2. The cases keep pointers into this string, so it has to
    // outlive them.
    const std::string refusal = "Side:1; Count:1000; Limit:999; ";
    // Only tracks from other sides add to the count. A side of 998 that gets one of its own and
    // one other ends at 999 and is allowed, and a move within a full side adds nothing. Code -1
    // marks the moves that go through.
    const std::vector<Case> cases{
        {"one track onto a full side", Route::MoveTrack, 999, {{1, 0}}, TrackLimitExceeded, refusal.c_str(),
         {"B:xy"}, ""},
        {"one track as a block onto a full side", Route::MoveTracksToSide, 999, {{1, 0}}, TrackLimitExceeded,
         refusal.c_str(), {"B:xy"}, ""},
        {"two tracks onto a side of 998", Route::MoveTracksToSide, 998, {{1, 1}, {1, 0}}, TrackLimitExceeded,
         refusal.c_str(), {"B:xy"}, ""},
        {"one track onto a side of 998", Route::MoveTrack, 998, {{1, 1}}, -1, "", {"B:x"}, "fy"},
        {"one of its own and one other onto a side of 998", Route::MoveTracksToSide, 998, {{1, 1}, {0, 996}}, -1, "",
         {"B:x"}, "ym"},
        {"within a full side", Route::MoveTrack, 999, {{0, 997}}, -1, "", {"B:xy"}, "fm"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto& data = projectWithTracks({"", "xy"}, 10);
        auto& target = data.getSideRef(0);
        // Copies of two tracks, the one titled "m" last but one, and the side's
        // sum set once: quicker than a thousand additions. Moves go to the end,
        // which shifts no track.
        const KvTrack filler("masterf", "f", 0, 10);
        const KvTrack marked("masterf", "m", 0, 10);
        // The marked track sits at index 997 of 999 or 996 of 998, which are the positions the
        // cases name when they move one of the side's own tracks.
        for (int i = 0; i < c.target_holds; ++i)
            target.getTracksRef().push_back(i == c.target_holds - 2 ? marked : filler);
        // Adding to the track list directly leaves the side's sum as it was, so it is set by hand:
        // 999 tracks give 9990. The sum check at the end of the loop relies on it.
        target.getMetadataRef().m_audio_sample_count.set(10 * c.target_holds, ChangeOptions::None,
                                                         ChangeSource::Assignment);
        const auto before = layout(data);

        // Runs the move and turns an error it raises into a code and a text of values, so refused
        // and accepted cases are compared in the same way.
        const auto raised = KV::Test::captureError(
            [&]
            {
                if (c.route == Route::MoveTrack)
                {
                    const auto& from = c.positions.front();
                    data.moveTrack(from.side_index, from.track_index, 0, c.target_holds);
                    return;
                }
                juce::Array<KvSideTrackIndex> positions;
                for (const auto& position : c.positions)
                    positions.add(position);
                data.moveTracksToSide(positions, {0, c.target_holds});
            });

        EXPECT_EQ(raised.code, c.code);
        EXPECT_EQ(raised.values, c.values);
        if (c.code != -1)
        {
            EXPECT_EQ(layout(data), before);
        }
        else
        {
            EXPECT_EQ(target.getTrackCount(), 999);
            // The moved tracks end the side, in the order given.
            std::string back;
            for (int i = 997; i < 999; ++i)
                back += target.getTrackRefConst(i).getTrackTitle().toStdString();
            EXPECT_EQ(back, c.back);
            const auto after = layout(data);
            // Skips side A, whose text has 999 letters and is covered by its count and its last
            // two titles.
            EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), c.other_sides);
        }
        for (const auto& side : data.getSidesRefConst())
            EXPECT_EQ(sampleCount(side), 10 * side.getTrackCount());
    }
    EXPECT_TRUE(m_handler.deleted.empty());
}

TEST_F(KvProjectDataTest, IsEmptyUntilAnySideHoldsATrack)
{
    auto& data = projectWithTracks({"", "", ""});
    EXPECT_TRUE(data.isEmpty());
    // The track goes on the third side, so an answer taken from the first side alone would be
    // wrong.
    data.getSideRef(2).addTrack(KvTrack("m", "t", 0, 1));
    EXPECT_FALSE(data.isEmpty());
    // Clearing the list directly leaves no side at all, which removeSide does not allow; isEmpty
    // has to cope with that too.
    data.getSidesRef().clear();
    EXPECT_TRUE(data.isEmpty());
}

// Tracks made from one file's markers share it; after one of them moved to
// another side, emptying the first side must not delete the file.
TEST_F(KvProjectDataTest, MasterFileSharedByTwoSidesSurvivesRemovingOne)
{
    // Written before the tracks are made, because makeTrack writes a missing file only as long as
    // its own track needs. Track "one" would otherwise create 300 samples, and "two", which starts
    // at 300 and needs 600 more, would find a file that is too short.
    writeMasterFile("album", 900);
    auto& data = project();
    auto& first = data.getSideRef(0);
    first.addTrack(makeTrack(300, "one", "album"));
    first.addTrack(makeTrack(600, "two", "album", 300));
    data.addSide();
    data.moveTrack(0, 1, 1, 0);
    ASSERT_EQ(layout(data), (std::vector<std::string>{"A:one", "B:two"}));

    data.getSideRef(0).removeAllTracks();
    EXPECT_TRUE(m_handler.deleted.empty());
    EXPECT_TRUE(m_handler.getFile("album").existsAsFile());

    // The moved track still reads its audio from the file.
    auto& moved = data.getSideRef(1).getTrackRef(0);
    moved.readMasterFile();
    EXPECT_EQ(moved.getAudioBufferRef().getNumSamples(), 600);

    // This was the last track that used the file, so now it is deleted.
    data.getSideRef(1).removeTrack(0, true);
    EXPECT_EQ(m_handler.deleted, std::set<juce::String>{"album"});
    EXPECT_FALSE(m_handler.getFile("album").existsAsFile());
}

// The same with moveTracksToSide and a removal of the side itself.
TEST_F(KvProjectDataTest, MasterFileSurvivesRemovingTheSideItCameFrom)
{
    // Holds both tracks, 100 + 100 samples, and is written first so that "one" does not create a
    // shorter file.
    writeMasterFile("shared", 200);
    auto& data = project();
    data.getSideRef(0).addTrack(makeTrack(100, "one", "shared"));
    data.getSideRef(0).addTrack(makeTrack(100, "two", "shared", 100));
    data.addSide().addTrack(makeTrack(50, "other"));
    juce::Array<KvSideTrackIndex> positions;
    positions.add({0, 0});
    data.moveTracksToSide(positions, {1, 1});

    data.getSideRef(0).removeAllTracks();
    // The other side moves up and becomes A, so index 0 means the former side B from here on.
    data.removeSide(0);
    EXPECT_TRUE(m_handler.deleted.empty());
    ASSERT_EQ(layout(data), (std::vector<std::string>{"A:otherone"}));

    data.getSideRef(0).removeAllTracks();
    // Asks for this one name instead of comparing the whole set, since track "other" had a master
    // file of its own with a random name.
    EXPECT_EQ(m_handler.deleted.count("shared"), 1u);
    EXPECT_FALSE(m_handler.getFile("shared").existsAsFile());
}

TEST_F(KvProjectDataTest, BuiltProjectHoldsTheGeneratedAudio)
{
    auto& data = buildProject({{1000, 500}, {800}, {}});
    ASSERT_EQ(data.getNumSides(), 3);
    EXPECT_EQ(sampleCount(data.getSideRefConst(0)), 1500);
    EXPECT_EQ(sampleCount(data.getSideRefConst(1)), 800);
    EXPECT_EQ(sampleCount(data.getSideRefConst(2)), 0);
    EXPECT_EQ(data.getSideRefConst(2).getLabel(), "C");

    // The third generated file (seed 2) is the one track of side B.
    const auto& audio = data.getSideRef(1).getTrackRef(0).getAudioBufferRef();
    ASSERT_EQ(audio.getNumSamples(), 800);
    // The first two samples, one in the middle and the last one, enough to show a shifted or cut
    // read.
    for (const int i : {0, 1, 399, 799})
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(audio.getSample(channel, i), generatedSample(2, channel, i)) << i;

    // Samples times two channels times four bytes per float: 2300 * 8 = 18400.
    EXPECT_EQ(m_handler.getUsedMemorySize(), (1000 + 500 + 800) * 2 * 4);
}

// A side that leaves memory frees its tracks' audio; brought back (on a
// worker: the message thread never reads a master file) it comes from its
// master files, bit for bit.
TEST_F(KvProjectDataTest, ReleasedSidesLeaveMemoryAndComeBackFromTheirMasterFiles)
{
    auto& data = buildProject({{1000, 500}, {800}});
    const juce::File folder = m_scratch.folder().getChildFile("side-data");
    const auto inMemory = [&data](int side) {
        std::vector<bool> flags;
        for (const auto& track : data.getSideRefConst(side).getTracksRefConst())
            flags.push_back(track.isAudioInMemory());
        return flags;
    };

    // Releasing side A frees 1500 * 8 = 12000 bytes and leaves the 6400 of side B. The size when
    // back still has to give 12000, although no audio of side A is in memory.
    data.releaseSides({0}, folder);
    EXPECT_EQ(inMemory(0), (std::vector<bool>{false, false}));
    EXPECT_EQ(inMemory(1), (std::vector<bool>{true}));
    EXPECT_EQ(m_handler.getUsedMemorySize(), 800 * 2 * 4);
    EXPECT_EQ(data.getSidesMemoryInUse(), 800 * 2 * 4);
    EXPECT_EQ(data.getSideRefConst(0).getMemorySizeWhenBack(), 1500 * 2 * 4);

    data.releaseSides({1}, folder);
    // Starts with a value other than the expected one, so the check below passes only if the
    // worker has set it.
    KV::Data::KvSideGrooveStore::LoadResult result = KV::Data::KvSideGrooveStore::LoadResult::Stopped;
    // The join makes the worker's result visible here before it is read, so the variable needs no
    // lock.
    std::thread([&] { result = data.getSideRefConst(0).bringDataBack(); }).join();
    EXPECT_EQ(result, KV::Data::KvSideGrooveStore::LoadResult::Loaded);
    EXPECT_EQ(inMemory(0), (std::vector<bool>{true, true}));
    EXPECT_EQ(inMemory(1), (std::vector<bool>{false}));
    // The second generated file (seed 1) is the second track of side A.
    const auto& audio = data.getSideRefConst(0).getTrackRefConst(1).getAudioBufferRefConst();
    // Ends the test on a wrong length, before the loop could read outside the buffer.
    ASSERT_EQ(audio.getNumSamples(), 500);
    for (int i = 0; i < 500; ++i)
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ(audio.getSample(channel, i), generatedSample(1, channel, i)) << i;
    EXPECT_EQ(m_handler.getUsedMemorySize(), 1500 * 2 * 4);
}

// Four sides of the same size and room for two: the sides leave least
// recently used first, and a side kept (current, shown) is passed over.
TEST_F(KvProjectDataTest, SidesLeaveLeastRecentlyUsedFirst)
{
    auto& data = buildProject({{1000}, {1000}, {1000}, {1000}});
    const std::int64_t side_bytes = 1000 * 2 * 4;
    ASSERT_EQ(data.getSidesMemoryInUse(), 4 * side_bytes);
    // Used in this order: C, A, D, B.
    for (const int index : {2, 0, 3, 1})
        data.getSideRefConst(index).markUsed();

    struct Case
    {
        const char* name;
        std::int64_t needed;
        std::vector<int> keep;
        std::vector<int> leaving;
    };
    // The sides hold 32000 bytes and the budget is 16000, so two have to go: C and A, indexes 2
    // and 0. If C is kept, A and D go in its place. With 8000 more needed only one side may stay,
    // so C, A and D leave.
    const Case cases[] = {
        {"two must go", 0, {}, {2, 0}},
        {"the least recent one is kept", 0, {2}, {0, 3}},
        {"room for one more", side_bytes, {1}, {2, 0, 3}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only chooses and releases nothing, which is why all cases can share one project.
        EXPECT_EQ(data.chooseSidesToRelease(c.needed, c.keep, 2 * side_bytes), c.leaving);
    }
}

// Building the project teaches the item-group handler where each value belongs.
TEST_F(KvProjectDataTest, ProjectBuildsItsItemGroups)
{
    const KvProjectData data;
    // The tree is shared by the whole process. The fixture clears it before its records are made,
    // so the entries found here come from records built for this test.
    const auto& groups = KvProjectDataItemGroupHandler::getInstance();
    EXPECT_TRUE(groups.isGroupInHierachy(ItemGroupId::ProjectData, ItemGroupId::ProjectMetadata));
    EXPECT_TRUE(groups.isGroupInHierachy(ItemGroupId::ProjectData, ItemGroupId::SideData));
    EXPECT_TRUE(groups.isGroupInHierachy(ItemGroupId::SideData, ItemGroupId::SideMetadata));
    // The relation runs from the outer group to the inner one only.
    EXPECT_FALSE(groups.isGroupInHierachy(ItemGroupId::SideMetadata, ItemGroupId::SideData));

    // Each item belongs directly to the metadata group and is also found from the side group above
    // it, through the nested group.
    for (const ItemId id : {ItemId::SideLabel, ItemId::AudioSampleCount, ItemId::UsedCapacity})
    {
        EXPECT_TRUE(groups.isItemInGroup(ItemGroupId::SideMetadata, id));
        EXPECT_TRUE(groups.isItemInHierachy(ItemGroupId::SideData, id));
    }
    EXPECT_TRUE(groups.isItemInGroup(ItemGroupId::ProjectMetadata, ItemId::ProjectTitle));
    EXPECT_TRUE(groups.isItemInHierachy(ItemGroupId::ProjectData, ItemId::ProjectPresetId));
}
