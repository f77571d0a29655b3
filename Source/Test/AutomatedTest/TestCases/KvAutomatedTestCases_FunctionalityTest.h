#pragma once

#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/TestData/KvTestingDataFiles.h"

#include <JuceHeader.h>

#include <memory>

namespace KV::Test::AutomatedTest
{
// The short course through the main project operations, once per data set:
// fill a side and shuffle it, the preset short test, delete every track,
// build and save four sides, load them again with a groove generation in
// between. Every step is checked against the counts of sides and tracks, the
// saved flag and the state the application entered last.
class KvAutomatedTestCases_FunctionalityTest : public KvAutomatedTestCasesBase
{
public:
    // The side count of the save and load steps: fixed, not the configured maximum.
    static constexpr int NumSidesOfSavedProject = 4;
    // The fill step fills side 0 up to at least this many tracks.
    static constexpr int MinTracksOfFillStep = 4;

    KvAutomatedTestCases_FunctionalityTest();

    void run(std::shared_ptr<KvTestExecutionParameters> parameters) override;
    void shortTest(KV::Test::Util::KvTestingDataFiles data);

    void stepFillAndShuffle(juce::Array<juce::File> files);
    void stepPresets();
    void stepDeleteTracks(juce::Array<juce::File> files);
    void stepSaveProject(juce::Array<juce::File> files, juce::File project_file, int num_sides);
    void stepLoadProject(juce::File& project_file, juce::Array<juce::File> files, int num_sides);
    // Every one of `num_sides` sides holds `tracks_per_side` tracks, and no more sides exist.
    void verifyTrackCounts(int tracks_per_side, int num_sides);

    // Loads the hash reference project and compares the groove and preview
    // digests of its side 0 with the stored ones. Not part of the course.
    void checkHashReference();
};
} // namespace KV::Test::AutomatedTest
