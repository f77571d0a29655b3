/*
 * Exercises the track list a side owns and what depends on it: order, total sample count, deletion
 * of master files, memory use, issues, copying and moving. Several tests build a side whose tracks
 * are titled by single letters, change it and compare the joined titles, so a wrong order shows up
 * as one string against another. Objects that record failed checks or notifications must exist
 * before the call they observe. Deleted files are read from the fixture's project handler, which
 * notes their names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Components/ProjectData/Issues/KvIssue.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Source/Components/ProjectData/KvProjectDataTestSupport.h"
#include "Source/Components/ProjectData/Typewrapper/KvRecordingClient.h"
#include "Support/KvFailedChecks.h"

using namespace KV::Data;
using KV::Test::KvExpectedFailedChecks;
using KV::Test::KvFailedCheckRecorder;
using KV::Test::sampleCount;
using KV::Test::titles;

namespace
{
class KvSideTest : public KV::Test::KvProjectDataTestFixture
{
};

// A side with tracks titled by the letters, without audio.
KvSide sideWithTracks(const std::string& letters, int samples_each = 10)
{
    // Each track gets a master name of its own, such as masterA, and starts at sample 0. The
    // side's sample count comes from the tracks' stated lengths, so three letters at 10 each count
    // 30 without a loaded buffer.
    KvSide side;
    for (const char letter : letters)
        side.addTrack(KvTrack("master" + juce::String::charToString(letter), juce::String::charToString(letter), 0,
                              samples_each));
    return side;
}

// Must match the text of the condition checked in moveTrack, so a change there has to be repeated
// here. The bounds differ: to_index may equal the track count, the gap behind the last track,
// while from_index must name an existing track.
const std::string move_expression = "from_index >= 0 && from_index < static_cast<int>(m_tracks.size()) && "
                                    "to_index >= 0 && to_index <= static_cast<int>(m_tracks.size())";
} // namespace

TEST_F(KvSideTest, NewSideIsEmptyWithLabelA)
{
    const KvSide side;
    EXPECT_EQ(side.getLabel(), "A");
    EXPECT_EQ(side.getTrackCount(), 0);
    EXPECT_EQ(sampleCount(side), 0);
    EXPECT_EQ(side.getMetadataRefConst().m_used_capacity.get(), 0.0);
    EXPECT_EQ(side.getUsedMemorySize(), 0);
    EXPECT_EQ(side.getIssueContainerRefConst().getIssueCount(), 0);
    EXPECT_EQ(side.getPreviewBufferRefConst().getNumChannels(), 2);
    EXPECT_EQ(side.getPreviewBufferRefConst().getNumSamples(), 0);
    // Two sides made the same way still differ in their identifier; a copy, by contrast, keeps
    // that of its source.
    EXPECT_NE(side.getUuid(), KvSide().getUuid());
}

// The destination is the gap before the track that stood there before the move.
TEST_F(KvSideTest, MoveTrackPlacesIntoTheGap)
{
    struct Case
    {
        int from, to;
        std::string expected;
    };
    // Gaps are counted before the track is taken out. For 0 to 2, A goes into the gap before C,
    // which gives BACD; 0 to 1 and 2 to 2 name the gaps next to the track itself and change
    // nothing. Gap 4 is the end of the list.
    const std::vector<Case> cases{{0, 1, "ABCD"}, {2, 2, "ABCD"}, {0, 2, "BACD"}, {0, 4, "BCDA"},
                                  {3, 0, "DABC"}, {3, 1, "ADBC"}, {1, 3, "ACBD"}};
    for (const auto& c : cases)
    {
        KvSide side = sideWithTracks("ABCD", 25);
        // Valid moves must not trip a check, and that includes the one to gap 4, which is no track
        // index.
        KvFailedCheckRecorder checks;
        side.moveTrack(c.from, c.to);
        EXPECT_EQ(titles(side), c.expected) << c.from << "->" << c.to;
        EXPECT_EQ(sampleCount(side), 100);
        EXPECT_TRUE(checks.expressions().empty());
    }
}

TEST_F(KvSideTest, MoveTrackOutsideTheListIsReportedAndChangesNothing)
{
    // With four tracks the source may be 0 to 3 and the gap 0 to 4, so 4 fails as a source and 5
    // as a destination.
    const std::vector<std::pair<int, int>> cases{{4, 0}, {-1, 2}, {0, 5}, {1, -1}};
    for (const auto& [from, to] : cases)
    {
        KvSide side = sideWithTracks("ABCD");
        const KvExpectedFailedChecks checks(move_expression);
        side.moveTrack(from, to);
        EXPECT_EQ(titles(side), "ABCD");
        EXPECT_EQ(checks.count(), 1) << from << "->" << to;
    }
}

TEST_F(KvSideTest, AudioSampleCountFollowsTheTracks)
{
    KvSide side;
    side.addTrack(KvTrack("a", "A", 0, 100));
    side.addTrack(KvTrack("b", "B", 0, 50));
    EXPECT_EQ(sampleCount(side), 150);

    // C lands between the two: 100 + 7 + 50 = 157.
    side.insertTrack(1, KvTrack("c", "C", 0, 7));
    EXPECT_EQ(titles(side), "ACB");
    EXPECT_EQ(sampleCount(side), 157);

    // The flag false leaves the master file alone; the count drops by A's 100 samples to 57.
    side.removeTrack(0, false);
    EXPECT_EQ(titles(side), "CB");
    EXPECT_EQ(sampleCount(side), 57);

    // An index equal to the track count is valid for inserting and appends.
    side.insertTrack(2, KvTrack("d", "D", 0, 3));
    EXPECT_EQ(titles(side), "CBD");
    EXPECT_EQ(sampleCount(side), 60);

    side.removeAllTracks();
    EXPECT_EQ(side.getTrackCount(), 0);
    EXPECT_EQ(sampleCount(side), 0);
}

TEST_F(KvSideTest, IndexOutsideTheTrackListThrowsBeforeAnyChange)
{
    KvSide side = sideWithTracks("AB");
    {
        // For a negative index the non-const accessor throws without a failed check, whereas the
        // const one below reports and throws. The expected expressions of the two accessors differ
        // as well, so they are tested apart.
        KvFailedCheckRecorder checks;
        EXPECT_THROW(side.getTrackRef(-1), std::out_of_range);
        EXPECT_TRUE(checks.expressions().empty());
    }
    {
        const KvExpectedFailedChecks checks("index >= 0 && index < static_cast<int>(m_tracks.size())");
        EXPECT_THROW(side.getTrackRefConst(-1), std::out_of_range);
        EXPECT_EQ(checks.count(), 1);
    }
    {
        // Two tracks have the indices 0 and 1, so 2 is the first one past the end.
        const KvExpectedFailedChecks checks("index < static_cast<int>(m_tracks.size())");
        EXPECT_THROW(side.getTrackRef(2), std::out_of_range);
        EXPECT_EQ(checks.count(), 1);
    }
    // Removing refuses index 2, but inserting accepts it as the end of the list, so the insertion
    // is tried with 3 instead.
    for (const int index : {-1, 2})
    {
        EXPECT_THROW(side.removeTrack(index, true), std::out_of_range);
        EXPECT_THROW(side.insertTrack(index == 2 ? 3 : index, KvTrack()), std::out_of_range);
    }
    EXPECT_EQ(titles(side), "AB");
    EXPECT_EQ(sampleCount(side), 20);
    // Deletion was asked for with true, so an empty set shows that the index was refused before a
    // file was touched.
    EXPECT_TRUE(m_handler.deleted.empty());
}

// Tracks made from the markers of one file share it: the file goes with the last of them.
TEST_F(KvSideTest, SharedMasterFileIsDeletedWithItsLastTrack)
{
    // The 500 samples hold both stretches: 300 from the start, then 200 from sample 300.
    writeMasterFile("shared", 500);
    KvSide side;
    side.addTrack(makeTrack(300, "one", "shared"));
    side.addTrack(makeTrack(200, "two", "shared", 300));
    side.addTrack(makeTrack(100, "own", "single"));

    // The file stays although its deletion was requested, because track two still names it.
    side.removeTrack(0, true);
    EXPECT_TRUE(m_handler.deleted.empty());
    EXPECT_TRUE(m_handler.getFile("shared").existsAsFile());

    // After the first removal index 1 is the track called own. With false its file remains even
    // though no track uses it any more.
    side.removeTrack(1, false);
    EXPECT_TRUE(m_handler.deleted.empty());
    EXPECT_TRUE(m_handler.getFile("single").existsAsFile());

    // This is the last track that names the shared file, so now the request to delete takes
    // effect.
    side.removeTrack(0, true);
    EXPECT_EQ(m_handler.deleted, std::set<juce::String>{"shared"});
    EXPECT_FALSE(m_handler.getFile("shared").existsAsFile());
    EXPECT_EQ(sampleCount(side), 0);
}

TEST_F(KvSideTest, RemoveAllTracksDeletesEachMasterFileOnce)
{
    writeMasterFile("first", 150);
    KvSide side;
    side.addTrack(makeTrack(100, "a", "first"));
    side.addTrack(makeTrack(100, "b", "second"));
    side.addTrack(makeTrack(50, "c", "first", 100));

    // Takes no flag and deletes the files as well, unlike removeTrack with false.
    side.removeAllTracks();
    EXPECT_EQ(m_handler.deleted, (std::set<juce::String>{"first", "second"}));
    EXPECT_FALSE(m_handler.getFile("first").existsAsFile());
    EXPECT_FALSE(m_handler.getFile("second").existsAsFile());
}

// One track of 1000 loaded samples, 500 analysis records, 1000 preview samples
// and a groove of 10 samples: 8000 + 22000 + 8000 + 10 * (4 channels * 4
// bytes + an 8-byte radius).
TEST_F(KvSideTest, UsedMemoryCountsAudioGrooveAndAnalysis)
{
    KvSide side;
    side.addTrack(makeTrack(1000));
    side.getAnalysisBufferRef().resize(500);
    side.getPreviewBufferRef().resizeKeeping(1000);
    // An analysis record counts 44 bytes here (22000 / 500), so the total changes whenever the
    // record changes size.
    EXPECT_EQ(side.getUsedMemorySize(), 38000);

    side.getGrooveBufferRef().setSize(10, false);
    EXPECT_EQ(side.getUsedMemorySize(), 38000 + 240);
}

TEST_F(KvSideTest, ClearIssuesDropsEveryIssue)
{
    KvSide side;
    // The issues are filed under two parameters, so the count has to add up separate lists and
    // clearing has to empty both.
    side.getIssueContainerRef().getIssuesRef()[KvAnalysisParameter::Land].push_back(KvIssue());
    side.getIssueContainerRef().getIssuesRef()[KvAnalysisParameter::Width].push_back(KvIssue());
    ASSERT_EQ(side.getIssueContainerRefConst().getIssueCount(), 2);

    side.clearIssues();
    EXPECT_EQ(side.getIssueContainerRefConst().getIssueCount(), 0);
}

// A moved side copies its metadata and preview audio and gives up its tracks.
TEST_F(KvSideTest, CopyAndMoveKeepWhatTheyShould)
{
    KvSide source = sideWithTracks("AB", 30);
    source.setLabel("C");
    source.getPreviewBufferRef().resizeKeeping(16);
    source.getAnalysisBufferRef().resize(3);

    const KvSide copy(source);
    // A copy is the same side by identity, not a new one.
    EXPECT_EQ(copy.getUuid(), source.getUuid());
    EXPECT_EQ(titles(copy), "AB");
    EXPECT_EQ(copy.getLabel(), "C");
    EXPECT_EQ(sampleCount(copy), 60);

    KvSide moved(std::move(source));
    EXPECT_EQ(titles(moved), "AB");
    EXPECT_EQ(moved.getLabel(), "C");
    EXPECT_EQ(moved.getPreviewBufferRefConst().getNumSamples(), 16);
    EXPECT_EQ(moved.getAnalysisBufferRefConst().size(), 3);
    EXPECT_EQ(source.getPreviewBufferRefConst().getNumSamples(), 16); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.getLabel(), "C");

    KvSide target;
    // Listens from here on, so the label set on the source earlier is not counted.
    KV::Test::KvRecordingClient client;
    target = std::move(moved);
    EXPECT_EQ(titles(target), "AB");
    EXPECT_EQ(target.getLabel(), "C");
    EXPECT_EQ(sampleCount(target), 60);
    // The three metadata values reached the target through their setters.
    std::vector<ItemId> reported;
    // Other kinds of notification may arrive as well; the cast yields null for them and they are
    // skipped.
    for (const auto& notification : client.received())
        if (const auto item = std::dynamic_pointer_cast<KvNotificationData_Item>(notification))
            reported.push_back(item->getItemId());
    for (const ItemId id : {ItemId::SideLabel, ItemId::AudioSampleCount, ItemId::UsedCapacity})
        EXPECT_EQ(std::count(reported.begin(), reported.end(), id), 1) << static_cast<int>(id);
}

// Growing, inserting, removing and reordering move the tracks' audio instead
// of copying it: a side's tracks hold gigabytes, and the tracks tree reorders
// them on the message thread. Each track keeps its own samples.
TEST_F(KvSideTest, TracksKeepTheirAudioWhereItIsWhenTheListChanges)
{
    // The added tracks are titled x and y, which are not among the original titles, so the search
    // after the change passes over them. Forty additions make the list outgrow its first three
    // places.
    const std::vector<std::pair<std::string, std::function<void(KvSide&)>>> changes = {
        {"adding many", [](KvSide& side)
         { for (int i = 0; i < 40; ++i) side.addTrack(KvTrack("masterX", "x", 0, 10)); }},
        {"inserting first", [](KvSide& side) { side.insertTrack(0, KvTrack("masterY", "y", 0, 10)); }},
        {"removing the first", [](KvSide& side) { side.removeTrack(0, false); }},
        {"moving the last first", [](KvSide& side) { side.moveTrack(side.getTrackCount() - 1, 0); }},
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE(name);
        KvSide side = sideWithTracks("ABC", 64);
        // Audio of its own in each track: its letter in every sample.
        std::map<std::string, const float*> where;
        for (int t = 0; t < side.getTrackCount(); ++t)
        {
            auto& track = side.getTrackRef(t);
            auto& audio = track.getAudioBufferRef();
            audio.setSize(2, 64);
            // The character code serves as the sample value: 65 for A, 66 for B. Audio that ended
            // up in the wrong track would show the wrong number.
            const auto letter = static_cast<float>(track.getTrackTitle()[0]);
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill(audio.getWritePointer(channel), letter, 64);
            where[track.getTrackTitle().toStdString()] = audio.getReadPointer(0);
        }

        change(side);

        int found = 0;
        // Tracks are found again by title, since each change may shift their positions. An equal
        // sample address proves the buffer was handed on; the values prove that it still belongs
        // to this title.
        for (int t = 0; t < side.getTrackCount(); ++t)
        {
            const auto& track = side.getTrackRefConst(t);
            const auto title = track.getTrackTitle().toStdString();
            if (where.count(title) == 0)
                continue;
            ++found;
            const auto& audio = track.getAudioBufferRefConst();
            ASSERT_EQ(audio.getNumSamples(), 64) << title;
            EXPECT_EQ(audio.getReadPointer(0), where[title]) << title << " was copied";
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 64; ++i)
                    ASSERT_EQ(audio.getSample(channel, i), static_cast<float>(title[0])) << title;
        }
        // Removing the first drops A and leaves B and C; the other changes keep all three.
        EXPECT_EQ(found, name == "removing the first" ? 2 : 3);
    }
}

TEST_F(KvSideTest, SetLabelIsReportedAsSetter)
{
    KvSide side;
    KV::Test::KvRecordingClient client;
    side.setLabel("B");
    EXPECT_EQ(side.getLabel(), "B");
    // Stops the test if nothing arrived, because the first element is read next.
    ASSERT_EQ(client.count(), 1u);
    const auto item = KvNotificationData::castTo<KvNotificationData_Item>(client.received()[0]);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getItemId(), ItemId::SideLabel);
    // A direct change is marked as Setter, which lets a receiver tell it from one made by
    // assigning a whole record.
    EXPECT_EQ(item->getSource(), Orlisk::Typewrapper::ChangeSource::Setter);
}
