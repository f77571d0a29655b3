/*
 * Checks that the tracks and issues of a side turn into the cue, label and region keys that the
 * WAV metadata uses. Each test builds a side with the fixture's helpers, converts it, and compares
 * the result with an expected map put together key by key. Comparing whole maps means that a
 * surplus key fails a test just as a missing one does.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Components/FileHandlers/KvBWFMetadataHandler.h"
#include "Components/ProjectData/Sides/KvSide.h"
#include "Source/Components/ProjectData/Typewrapper/KvProjectDataTestEnvironment.h"

using namespace KV::Data;
using Orlisk::Typewrapper::ChangeOptions;
using Orlisk::Typewrapper::ChangeSource;

namespace
{
class KvBWFMetadataHandlerSideTest : public KV::Test::KvProjectDataTestEnvironment
{
protected:
    // Tracks A, B, C of 100, 200 and 300 frames.
    static KvSide threeTrackSide()
    {
        // The third argument is the sum of the lengths before it: 0, then 0 + 100, then 100 + 200.
        // The tests expect the cues at these same positions.
        KvSide side;
        side.addTrack(KvTrack("m", "A", 0, 100));
        side.addTrack(KvTrack("m", "B", 100, 200));
        side.addTrack(KvTrack("m", "C", 300, 300));
        return side;
    }

    static void addIssue(KvSide& side, KvAnalysisParameter parameter, KvIssueLevel level, int start, int stop,
                         double peak)
    {
        KvIssue issue;
        issue.m_parameter.set(parameter, ChangeOptions::None, ChangeSource::Setter);
        issue.m_level.set(level, ChangeOptions::None, ChangeSource::Setter);
        issue.m_start_sample.set(start, ChangeOptions::None, ChangeSource::Setter);
        issue.m_stop_sample.set(stop, ChangeOptions::None, ChangeSource::Setter);
        issue.m_peak_value.set(peak, ChangeOptions::None, ChangeSource::Setter);
        side.getIssueContainerRef().getIssuesRef()[parameter].push_back(issue);
    }
};

std::map<std::string, std::string> asMap(const juce::StringPairArray& metadata)
{
    // A sorted map makes the comparison independent of the order in which the keys were set.
    // Unlike the JUCE array's default lookup, it tells upper from lower case.
    std::map<std::string, std::string> map;
    for (int i = 0; i < metadata.size(); ++i)
        map[metadata.getAllKeys()[i].toStdString()] = metadata.getAllValues()[i].toStdString();
    return map;
}

// The keys of one cue point and its label.
void expectCue(std::map<std::string, std::string>& expected, int cue, int identifier, int position,
               const std::string& label)
{
    // The key names count from 0 while identifiers count from 1, and the label finds its cue by
    // identifier. Cue 1 with identifier 2 at position 100 gives Cue1Offset=100 and
    // CueLabel1Identifier=2.
    const std::string c = "Cue" + std::to_string(cue);
    expected[c + "Identifier"] = std::to_string(identifier);
    expected[c + "Order"] = std::to_string(position);
    expected[c + "ChunkID"] = KvBWFMetadataHandler::DataChunkId;
    expected[c + "ChunkStart"] = "0";
    expected[c + "BlockStart"] = "0";
    expected[c + "Offset"] = std::to_string(position);
    expected["CueLabel" + std::to_string(cue) + "Identifier"] = std::to_string(identifier);
    expected["CueLabel" + std::to_string(cue) + "Text"] = label;
}
} // namespace

TEST_F(KvBWFMetadataHandlerSideTest, TracksOfASideBecomeCuePointsAtTheirRunningPositions)
{
    const KvSide side = threeTrackSide();
    std::map<std::string, std::string> expected;
    expectCue(expected, 0, 1, 0, "A");
    expectCue(expected, 1, 2, 100, "B");
    expectCue(expected, 2, 3, 300, "C");
    expected["NumCuePoints"] = "3";
    expected["NumCueLabels"] = "3";
    EXPECT_EQ(asMap(KvBWFMetadataHandler::createTrackMarkerMetadata(side)), expected);

    // A side without tracks still has to carry both counts; at() throws if a key is absent.
    const auto empty = asMap(KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(KvSide(), true));
    EXPECT_EQ(empty.at("NumCuePoints"), "0");
    EXPECT_EQ(empty.at("NumCueLabels"), "0");
}

// Velocity issues come first, then width; each as a cue point, label and region.
TEST_F(KvBWFMetadataHandlerSideTest, IssuesOfASideFollowTheTracks)
{
    KvSide side = threeTrackSide();
    // Width is added first and starts earlier, yet velocity is expected as cue 3. The order thus
    // follows the parameter, neither the calls nor the positions.
    addIssue(side, KvAnalysisParameter::Width, KvIssueLevel::Warning, 50, 59, 0.0254);
    addIssue(side, KvAnalysisParameter::Velocity, KvIssueLevel::Error, 400, 400, 41.27);

    std::map<std::string, std::string> expected;
    expectCue(expected, 0, 1, 0, "A");
    expectCue(expected, 1, 2, 100, "B");
    expectCue(expected, 2, 3, 300, "C");
    const std::string velocity = "Error: Velocity >41.3 cm/s";
    const std::string width = "Warning: Width < 25.4 \xc2\xb5m";
    expectCue(expected, 3, 4, 400, velocity);
    expectCue(expected, 4, 5, 50, width);
    // Regions have their own numbering from 0 and refer to their cue by its identifier, here 4 for
    // cue 3.
    expected["CueRegion0Identifier"] = "4";
    expected["CueRegion0SampleLength"] = "1";
    expected["CueRegion0Purpose"] = KvBWFMetadataHandler::RegionPurpose;
    expected["CueRegion0Text"] = velocity;
    expected["CueRegion1Identifier"] = "5";
    // The stop sample belongs to the issue: 59 - 50 + 1 = 10, and the velocity issue from 400 to
    // 400 has length 1.
    expected["CueRegion1SampleLength"] = "10";
    expected["CueRegion1Purpose"] = KvBWFMetadataHandler::RegionPurpose;
    expected["CueRegion1Text"] = width;
    expected["NumCueRegions"] = "2";
    expected["NumCuePoints"] = "5";
    expected["NumCueLabels"] = "5";
    EXPECT_EQ(asMap(KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(side, true)), expected);

    // The stored peak is in millimetres: 0.0254 shows as 25.4 micrometres in metric units and as
    // 1.0 mil here.
    const auto imperial = asMap(KvBWFMetadataHandler::createTrackAndIssueMarkerMetadata(side, false));
    EXPECT_EQ(imperial.at("CueLabel4Text"), "Warning: Width < 1.0 mil");
}
