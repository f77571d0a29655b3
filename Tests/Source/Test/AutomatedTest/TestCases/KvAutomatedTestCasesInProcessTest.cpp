#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Test/KvSelfTestApplication.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Custom.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_GrooveProcessing.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_InternalTests.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_TrackProcessing.h"
#include "Test/TestData/KvTestData.h"
#include "Test/TestData/KvTestingPaths.h"

namespace
{
using namespace KV::Test::AutomatedTest;
using KV::Test::Util::KvTestingDataFiles;
using StateMachineClient::StateId;

// The self-test cases against the application in this process, on the
// generated test data, their methods on a self-test thread as a run's thread
// calls them.
class KvAutomatedTestCasesInProcessTest : public KV::Test::KvSelfTestApplication
{
protected:
    static constexpr auto run_bound = std::chrono::seconds(1200);

    // The test data the CTest fixture generated (KV_SELFTEST_DATA).
    static void SetUpTestSuite()
    {
        const char* data = std::getenv("KV_SELFTEST_DATA");
        if (data == nullptr || !juce::File(data).isDirectory())
            generationError() = "KV_SELFTEST_DATA names no generated test data";
        else
            cloudRoot() = juce::File(data);
    }

    static juce::File& cloudRoot()
    {
        static juce::File root;
        return root;
    }
    static std::string& generationError()
    {
        static std::string error;
        return error;
    }

    void SetUp() override
    {
        ASSERT_EQ(generationError(), "");
        KV::Test::Util::KvTestingPaths::setNextCloudRoot(cloudRoot().getFullPathName().toStdString());
        KvSelfTestApplication::SetUp();
    }

    // The case's run or method on the self-test thread; the code of the
    // error that ended it (0: none), a failure of a method's end included.
    int runCases(KvAutomatedTestCasesBase& test_cases, const std::function<void()>& work)
    {
        return runOnTestThread([&] {
            work();
            test_cases.rethrowPendingFailure();
        }, run_bound);
    }

    static std::shared_ptr<KvTestExecutionParameters> parametersFor(const std::vector<KvTestingDataFiles>& sets)
    {
        auto parameters = std::make_shared<KvTestExecutionParameters>(TestType::CustomTest);
        parameters->m_test_data = sets;
        return parameters;
    }

    static bool inDiscLayout()
    {
        return InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>()->getCurrentState() == StateId::DiscLayout;
    }
};
} // namespace

// The two scenarios no suite calls, each once: bursts of events the state
// does not accept are all processed, and a save right after a groove run
// writes the test project.
TEST_F(KvAutomatedTestCasesInProcessTest, GatekeeperBurstsAndSaveAfterGrooveRun)
{
    const auto& data = KV::Test::AutomatedTest::TestData::AudioFiles_OneShortFile;
    KvAutomatedTestCases_InternalTests internal;
    EXPECT_EQ(runCases(internal, [&] { internal.testStateMachineEventGatekeeper(data); }), 0);
    EXPECT_TRUE(inDiscLayout());

    KvAutomatedTestCases_Custom custom;
    const juce::File saved = m_helper->getTestProjectFile();
    saved.deleteFile();
    EXPECT_EQ(runCases(custom, [&] { custom.triggerDeadlock(data); }), 0);
    EXPECT_TRUE(saved.existsAsFile()) << saved.getFullPathName();
}

// The deletions through the tracks tree on a set of six files: each removal
// runs before the next selection, so every selected item exists, and the
// project ends with the shape each test expects.
TEST_F(KvAutomatedTestCasesInProcessTest, DeletionsThroughTheTracksTree)
{
    const auto& data = KV::Test::AutomatedTest::TestData::AudioFiles48_24_wav;
    KV::Test::KvFailedCheckRecorder failed_checks;
    KvAutomatedTestCases_TrackProcessing track_processing;
    EXPECT_EQ(runCases(track_processing, [&] { track_processing.testDeleteTracksBackward(data); }), 0);
    EXPECT_EQ(runCases(track_processing, [&] { track_processing.testDeleteTracksForward(data); }), 0);
    EXPECT_EQ(runCases(track_processing, [&] { track_processing.testAddAndDeleteSides(data); }), 0);
    EXPECT_EQ(failed_checks.count("Item to select in TracksSection not found"), 0);
    EXPECT_TRUE(inDiscLayout());
}

// Shuffling a fill of at least 20 tracks over the most sides keeps every
// track, and the gain sweep runs over the configured range on every track.
TEST_F(KvAutomatedTestCasesInProcessTest, ShuffleAndGainSweep)
{
    const auto& data = KV::Test::AutomatedTest::TestData::AudioFiles48_24_wav;
    KvAutomatedTestCases_TrackProcessing track_processing;
    EXPECT_EQ(runCases(track_processing, [&] { track_processing.testShuffleTracks(data); }), 0);
    EXPECT_EQ(runCases(track_processing, [&] { track_processing.testEffectGain(data); }), 0);
    EXPECT_TRUE(inDiscLayout());
}

// A custom run of track processing, groove processing, the custom scenario
// and the lock stress test on the default and the 1234 set, the way the
// runner calls the cases. Some ten minutes under the sanitizers: run on
// purpose (--gtest_also_run_disabled_tests), not on every push.
TEST_F(KvAutomatedTestCasesInProcessTest, DISABLED_CustomRunOnTheDefaultAnd1234Sets)
{
    const auto parameters = parametersFor({KV::Test::AutomatedTest::TestData::AudioFiles48_24_wav_LongTrack,
                                           KV::Test::AutomatedTest::TestData::AudioFiles48_24_wav});
    KvAutomatedTestCases_TrackProcessing track_processing;
    KvAutomatedTestCases_GrooveProcessing groove_processing;
    KvAutomatedTestCases_Custom custom;
    KvAutomatedTestCases_InternalTests internal;
    for (KvAutomatedTestCasesBase* test_cases :
         std::vector<KvAutomatedTestCasesBase*>{&track_processing, &groove_processing, &custom, &internal})
    {
        EXPECT_EQ(runCases(*test_cases, [&] { test_cases->run(parameters); }), 0)
            << KV::Enum::name(test_cases->getTestCasesId());
        EXPECT_TRUE(inDiscLayout());
    }
}

// The groove course on every audio set (every rate, depth and format); the
// full-scale 10 kHz sine of the CAF set must be laid out without an overrun.
// Run on purpose, like the custom run.
TEST_F(KvAutomatedTestCasesInProcessTest, DISABLED_GrooveProcessingOnEveryAudioSet)
{
    const std::vector<KvTestingDataFiles> sets(KV::Test::AutomatedTest::TestData::AllTracks.begin(),
                                               KV::Test::AutomatedTest::TestData::AllTracks.end());
    KvAutomatedTestCases_GrooveProcessing groove_processing;
    EXPECT_EQ(runCases(groove_processing, [&] { groove_processing.run(parametersFor(sets)); }), 0);
    EXPECT_TRUE(inDiscLayout());
}

// The internal case as a run calls it on the default set: nine rows of lock
// stress inside the application. Half a minute; run on purpose.
TEST_F(KvAutomatedTestCasesInProcessTest, DISABLED_InternalCaseOnTheDefaultSet)
{
    KvAutomatedTestCases_InternalTests internal;
    EXPECT_EQ(runCases(internal, [&] { internal.run(parametersFor({KV::Test::AutomatedTest::TestData::AudioFiles48_24_wav_LongTrack})); }), 0);
    EXPECT_TRUE(inDiscLayout());
}
