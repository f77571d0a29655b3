#include "Source/Test/KvSelfTestApplication.h"
#include "Source/Test/KvSelfTestSupport.h"

#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/StateMachine/KvIStateMachine.h"
#include "Infrastructure/StateMachine/KvIStateMachineListenerTesting.h"
#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "Support/KvLogCapture.h"
#include "Support/UI/KvDialogDriver.h"
#include "Test/AutomatedTest/KvAutomatedTestRunner.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/TestData/KvTestData.h"
#include "Test/TestData/KvTestingPaths.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
using KV::Test::AutomatedTest::KvAutomatedTestRunner;
using KV::Test::AutomatedTest::KvTestExecutionParameters;
using KV::Test::AutomatedTest::TestCasesId;
using KV::Test::AutomatedTest::TestType;

// How often ResumeAllCommands arrived.
class KvAutomatedTestRunnerTestResumes : public KV::Messaging::KvMessageListener<KvAutomatedTestRunnerTestResumes>
{
public:
    using Message =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ResumeAllCommands, KV::Messaging::KvMessageEmptyPayload>;
    KvAutomatedTestRunnerTestResumes()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAutomatedTestRunnerTestResumes::on);
    }
    ~KvAutomatedTestRunnerTestResumes() override { stopListening(); }
    void on(const Message&) { ++count; }
    std::atomic<int> count{0};
};

// The values of configuration item 24 seen while the state machine processed
// events.
class KvAutomatedTestRunnerTestItem24Probe : public KV::StateMachine::KvIStateMachineListenerTesting
{
public:
    KvAutomatedTestRunnerTestItem24Probe() { stateMachine()->addTestingListener(this); }
    ~KvAutomatedTestRunnerTestItem24Probe() override { stateMachine()->removeTestingListener(this); }
    void eventProcessed(int) override
    {
        std::lock_guard lock(m_mutex);
        m_seen.insert(KV::Config::findConfigItem<24>()->get());
    }
    std::set<bool> seen()
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    static KV::StateMachine::KvIStateMachine* stateMachine()
    {
        return InterfaceManager().getInterface<KV::StateMachine::KvIStateMachine>();
    }
    std::mutex m_mutex;
    std::set<bool> m_seen;
};

void kvAutomatedTestRunnerTestSetItem24(bool value)
{
    KV::Config::findConfigItem<24>()->set(value, Orlisk::Typewrapper::ChangeOptions::None,
                                          Orlisk::Typewrapper::ChangeSource::Setter);
}

class KvAutomatedTestRunnerTest : public KV::Test::KvSelfTestApplication
{
protected:
    void SetUp() override
    {
        KvSelfTestApplication::SetUp();
        if (HasFatalFailure())
            return;
        // Every file of the catalogue, empty: the set-up only checks that each exists.
        KV::Test::Util::KvTestingPaths::setNextCloudRoot(
            m_components.home().getChildFile("testdata").getFullPathName().toStdString());
        for (const auto* sets : {&KV::Test::AutomatedTest::TestData::AllTracks,
                                 &KV::Test::AutomatedTest::TestData::AllProjectFiles})
            for (const auto& set : *sets)
                for (const auto& path : set.getFilePaths())
                    ASSERT_TRUE(juce::File(juce::String(path)).create().wasOk()) << path;
        kvAutomatedTestRunnerTestSetItem24(false);
    }

    void TearDown() override
    {
        KV::Test::Util::KvTestVerify::m_fail_action = 1;
        kvAutomatedTestRunnerTestSetItem24(false);
        KV::Test::Util::KvTestingPaths::setNextCloudRoot("");
        KvSelfTestApplication::TearDown();
    }

    static std::shared_ptr<KvTestExecutionParameters> parameters(TestType type, std::vector<TestCasesId> cases = {})
    {
        auto result = std::make_shared<KvTestExecutionParameters>(type);
        result->m_test_cases = std::move(cases);
        result->m_watchdog_enabled = false;
        return result;
    }

    // The runner on a self-test thread; the error code that ended it (0: none).
    static int run(const std::shared_ptr<KvTestExecutionParameters>& parameters)
    {
        return runOnTestThread([&] {
            KvAutomatedTestRunner runner;
            runner.runTests(parameters);
        });
    }

    static KV::Test::KvTestingCpuUtil& cpu() { return Orlisk::Lib::Util::Singleton<KV::Test::KvTestingCpuUtil>::getInstance(); }
};

// A run with nothing to run still logs its suite, leaves a new project behind,
// puts the application back and resumes the commands; item 24 holds the run's
// value while the suite runs and its old value afterwards.
TEST_F(KvAutomatedTestRunnerTest, ARunWithoutCasesStillSetsUpAndTearsDown)
{
    struct Row
    {
        const char* name;
        TestType type;
        std::string type_name;
    };
    const Row rows[] = {{"unknown type", TestType::Unknown, "Unknown"},
                        {"empty custom list", TestType::CustomTest, "CustomTest"},
                        {"type above the list", static_cast<TestType>(7), ""}};
    for (const auto& row : rows)
    {
        KV::Test::KvLogCapture log;
        KvAutomatedTestRunnerTestResumes resumes;
        KvAutomatedTestRunnerTestItem24Probe item_24;
        const int commands_before = m_executor->getCommandCount();
        auto run_parameters = parameters(row.type);
        run_parameters->m_show_debug_error_text = true;
        ASSERT_EQ(run(run_parameters), 0) << row.name;
        EXPECT_EQ(log.count("Test suite started : " + row.type_name + "\n"), 1) << row.name;
        EXPECT_EQ(log.count("Automated test thread has started."), 1) << row.name;
        EXPECT_EQ(log.count("Test suite ended : " + row.type_name + "\n"), 1) << row.name;
        EXPECT_EQ(log.count("Test suite execution time (ms): "), 1) << row.name;
        EXPECT_EQ(log.count("Running test case : "), 0) << row.name;
        // The teardown's new project, and nothing else.
        EXPECT_EQ(m_executor->getCommandCount(), commands_before + 1) << row.name;
        EXPECT_TRUE(log.contains("Done executing test (count:" + std::to_string(commands_before + 1) + ") : NewProject"))
            << row.name;
        EXPECT_FALSE(testManager()->isTestRunning()) << row.name;
        EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return resumes.count.load() == 1; })) << row.name;
        // In force for the teardown's new project, which ran after the set-up.
        EXPECT_EQ(item_24.seen().count(true), 1U) << row.name;
        EXPECT_FALSE(KV::Config::findConfigItem<24>()->get()) << row.name;
        testManager()->setTestRunning(true);
    }
}

// A custom list runs its cases in list order, a case given twice twice, and
// an identifier without a class is logged and left out.
TEST_F(KvAutomatedTestRunnerTest, ACustomListRunsItsCasesInOrderAndLeavesUnknownOnesOut)
{
    KV::Test::KvLogCapture log;
    auto run_parameters = parameters(TestType::CustomTest, {TestCasesId::Settings, TestCasesId::Unknown,
                                                            static_cast<TestCasesId>(42), TestCasesId::Settings});
    ASSERT_EQ(run(run_parameters), 0);
    EXPECT_EQ(log.count("Scheduled test case : Settings"), 2);
    EXPECT_EQ(log.count("Scheduled test case : Unknown"), 1);
    EXPECT_EQ(log.count("Scheduled test case : \n"), 1);
    EXPECT_EQ(log.count("Test case 11 has no test-case class: left out."), 1);
    EXPECT_EQ(log.count("Test case 42 has no test-case class: left out."), 1);
    EXPECT_EQ(log.count("Running test case : Settings"), 2);
    EXPECT_EQ(log.count("Test case execution time (ms): "), 2);
    ASSERT_EQ(run_parameters->m_test_case_objects.size(), 2U);
    EXPECT_EQ(run_parameters->m_test_case_objects[0], run_parameters->m_test_case_objects[1]);
    EXPECT_EQ(run_parameters->m_test_case_objects[0]->getTestCasesName(), "Settings");
}

// A run from the command line in which no case ran fails as a failed
// verification, after the application was put back.
TEST_F(KvAutomatedTestRunnerTest, ACommandLineRunWithoutCasesFails)
{
    KvAutomatedTestRunnerTestResumes resumes;
    auto run_parameters = parameters(TestType::CustomTest, {TestCasesId::Unknown});
    run_parameters->m_command_line = true;
    EXPECT_EQ(run(run_parameters), KV::ErrorHandling::ErrorCode::Test::AutomatedTestFailed);
    EXPECT_FALSE(testManager()->isTestRunning());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return resumes.count.load() == 1; }));
    // The failed run is reported in an error box.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; }));
    EXPECT_EQ(KV::Test::closeAlertsLeftOpen().size(), 1u);

    // With a case it passes.
    testManager()->setTestRunning(true);
    run_parameters = parameters(TestType::CustomTest, {TestCasesId::Settings});
    run_parameters->m_command_line = true;
    EXPECT_EQ(run(run_parameters), 0);
}

// A failure ends the suite at once, but the application is put back all the
// same: no test running (so the mock answers for nobody), cores and busy
// threads released, item 24 and the progress window as before, a blank
// status line. The commands are not resumed, as after no other failure.
TEST_F(KvAutomatedTestRunnerTest, AFailedSuiteStillPutsTheApplicationBack)
{
    KvAutomatedTestRunnerTestResumes resumes;
    KV::Test::KvStatusLineRecorder status;
    auto run_parameters = parameters(TestType::CustomTest, {TestCasesId::Settings});
    run_parameters->m_use_busy_threads = true;
    run_parameters->m_num_busy_threads = 1;
    run_parameters->m_restrict_max_cores = true;
    run_parameters->m_num_max_cores = 1;
    run_parameters->m_show_progress_bar = false;
    run_parameters->m_show_debug_error_text = true;
    run_parameters->m_debug_break = false;
    // An error shown to the user during the suite fails it at the next command
    // (the teardown's new project).
    mock()->setTrapOnErrorMessage(true);
    mock()->showDialogError(nullptr, KV::ErrorHandling::KvErrorFactory::createErrorData<KV::ErrorHandling::ErrorCode::File::NotFound>(
                                         KV_SOURCE_LOCATION, std::string("/data/gone.wav")));

    EXPECT_EQ(run(run_parameters), KV::ErrorHandling::ErrorCode::Test::AutomatedTestFailed);
    EXPECT_FALSE(testManager()->isTestRunning());
    EXPECT_TRUE(KV::Test::waitUntil([] { return cpu().getNumBusyThreads() == 0; }));
    EXPECT_FALSE(cpu().isCpuCoresRestricted());
    EXPECT_FALSE(KV::Config::findConfigItem<24>()->get());
    EXPECT_TRUE(testManager()->isShowProgressBar());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([&] {
        const auto lines = status.lines();
        return !lines.empty() && lines.back().text == " ";
    }));
    ASSERT_TRUE(KV::Test::deliverPosted());
    EXPECT_EQ(resumes.count.load(), 0);
    // The failed suite is reported in an error box.
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KV::Test::findAlertWindow() != nullptr; }));
    EXPECT_EQ(KV::Test::closeAlertsLeftOpen().size(), 1u);
}
} // namespace
