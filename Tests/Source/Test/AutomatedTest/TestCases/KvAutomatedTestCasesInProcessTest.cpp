#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Components/Lifecycle/KvPostInitActions.h"
#include "Components/Lifecycle/KvShutDownHandler.h"
#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Main/MainComponent/MainComponent.h"
#include "Source/UserInterface/Controls/KvControlTestSupport.h"
#include "Support/KvTestSupport.h"
#include "Support/UI/KvUITest.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvIAutomatedTestFactory.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Custom.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_GrooveProcessing.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_InternalTests.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_TrackProcessing.h"
#include "Test/TestData/KvTestData.h"
#include "Test/TestData/KvTestDataGenerator.h"
#include "Test/TestData/KvTestingPaths.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/KvAssertionControl.h"

namespace
{
using namespace KV::Test::AutomatedTest;
using KV::Test::Util::KvTestingDataFiles;
using StateMachineClient::StateId;

// The self-test cases against the application in this process: the real
// components and main component in a window, the generated test data, and the
// test methods on a thread of their own, as a run's thread calls them, while
// this thread runs the message loop.
class KvAutomatedTestCasesInProcessTest : public KV::Test::KvUITest
{
protected:
    static constexpr auto run_timeout = std::chrono::minutes(20);

    static void SetUpTestSuite()
    {
        cloudRoot() = juce::File::createTempFile("kv_selftest_cases");
        cloudRoot().createDirectory();
        generation_error() = KV::Test::Util::KvTestDataGenerator::generate(cloudRoot(), KV::Test::Util::KvTestDataCatalogue::Profile::Ci);
    }

    static void TearDownTestSuite() { cloudRoot().deleteRecursively(); }

    static juce::File& cloudRoot()
    {
        static juce::File root;
        return root;
    }
    static std::string& generation_error()
    {
        static std::string error;
        return error;
    }

    void SetUp() override
    {
        ASSERT_EQ(generation_error(), "");
        KV::Test::Util::KvTestingPaths::setNextCloudRoot(cloudRoot().getFullPathName().toStdString());
        m_previous_quit = KV::Lifecycle::KvShutDownHandler::setQuitFunction([](KV::Lifecycle::ApplicationExitCode) {});
        m_main = std::make_unique<KV::Main::MainComponent>();
        m_window = std::make_unique<KV::Test::KvTestWindow>(*m_main, 1280, 853);
        KV::Lifecycle::KvPostInitActions(m_main.get()).postProjectNew();
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
            [this] { return stateMachine().getCurrentState() == StateId::DiscLayout && m_main->isIdle(); },
            std::chrono::seconds(60)));
    }

    void TearDown() override
    {
        testManager().setTestRunning(false);
        setShuttingDown(true);
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil(
            [] { return !InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>()->hasJobGroup(
                     KV::ThreadPool::KvJobGroupId::StandAlone); },
            std::chrono::seconds(60)));
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return !KV::Messaging::KvMessageHandler::hasPendingMessages(); }));
        m_window.reset();
        m_main.reset();
        setShuttingDown(false);
        KV::Lifecycle::KvShutDownHandler::setQuitFunction(m_previous_quit);
    }

    static void setShuttingDown(bool value)
    {
        KV::Config::findConfigItem<9>()->set(value, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                            Orlisk::Typewrapper::ChangeSource::Setter);
    }
    static KV::StateMachine::KvIStateMachine& stateMachine()
    {
        return *InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    }
    static KV::Test::KvITestManager& testManager() { return *InterfaceManager().getInterface<KV::Test::KvITestManager>(); }

    // Runs the body as a run's thread would (test running, failed checks
    // raising the self-test failure; the assertion mode stays the test
    // program's) and returns what ended it: empty when
    // it returned. A body that does not end within the time-out ends the
    // program: its thread cannot be joined.
    std::string runOnSelfTestThread(const std::function<void()>& body)
    {
        testManager().setTestRunning(true);
        KvAutomatedTestHelper::setStopTests(false);
        KV::Test::Util::KvTestVerify::m_fail_action = 1;

        auto done = std::make_shared<std::atomic<bool>>(false);
        auto failure = std::make_shared<std::string>();
        std::thread thread([body, done, failure] {
            try
            {
                body();
            }
            catch (const std::exception& error)
            {
                *failure = std::string("exception: ") + error.what();
            }
            catch (...)
            {
                *failure = "exception of unknown type";
            }
            done->store(true);
        });
        if (!KV::Test::pumpMessageLoopUntil([&done] { return done->load(); }, run_timeout))
        {
            std::fprintf(stderr, "The self-test thread did not end within the time-out.\n");
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        thread.join();
        testManager().setTestRunning(false);
        return *failure;
    }

    static std::shared_ptr<KvTestExecutionParameters> parametersFor(const std::vector<KvTestingDataFiles>& sets)
    {
        auto parameters = std::make_shared<KvTestExecutionParameters>(TestType::CustomTest);
        parameters->m_test_data = sets;
        return parameters;
    }

    bool inDiscLayout() { return stateMachine().getCurrentState() == StateId::DiscLayout; }

    KV::Lifecycle::KvShutDownHandler::QuitFunction m_previous_quit;
    std::unique_ptr<KV::Main::MainComponent> m_main;
    std::unique_ptr<KV::Test::KvTestWindow> m_window;
};
} // namespace

// The two scenarios no suite calls, each once: bursts of events the state
// does not accept are all processed, and a save right after a groove run
// writes the test project.
TEST_F(KvAutomatedTestCasesInProcessTest, GatekeeperBurstsAndSaveAfterGrooveRun)
{
    KvAutomatedTestCases_InternalTests internal;
    EXPECT_EQ(runOnSelfTestThread([&] {
                  internal.testStateMachineEventGatekeeper(KV::Test::AutomatedTest::TestData::AudioFiles_OneShortFile);
                  internal.rethrowPendingFailure();
              }), "");
    EXPECT_TRUE(inDiscLayout());

    KvAutomatedTestCases_Custom custom;
    juce::File saved;
    EXPECT_EQ(runOnSelfTestThread([&] {
                  saved = InterfaceManager().getInterface<KV::Test::AutomatedTest::KvIAutomatedTestFactory>()->getTestHelper()->getTestProjectFile();
                  saved.deleteFile();
                  custom.triggerDeadlock(KV::Test::AutomatedTest::TestData::AudioFiles_OneShortFile);
                  custom.rethrowPendingFailure();
              }),
              "");
    EXPECT_TRUE(saved.existsAsFile()) << saved.getFullPathName();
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
        EXPECT_EQ(runOnSelfTestThread([&] {
                      test_cases->run(parameters);
                      test_cases->rethrowPendingFailure();
                  }),
                  "")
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
    EXPECT_EQ(runOnSelfTestThread([&] {
                  groove_processing.run(parametersFor(sets));
                  groove_processing.rethrowPendingFailure();
              }),
              "");
    EXPECT_TRUE(inDiscLayout());
}
