#include "Source/Test/KvSelfTestApplication.h"

#include "Infrastructure/ErrorHandler/KvConditionVerifierBase.h"
#include "Support/KvLogCapture.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_ErrorHandling.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/TestData/KvTestData.h"

#include <string>

namespace
{
using KV::Test::AutomatedTest::KvAutomatedTestCases_ErrorHandling;
using KV::Test::AutomatedTest::KvAutomatedTestHelper;
using KV::Test::AutomatedTest::KvTestCommandAddFiles;
using KV::Test::AutomatedTest::KvTestCommandSaveProject;
using KV::Test::AutomatedTest::KvTestExecutionParameters;
using KV::Test::AutomatedTest::TestType;

class KvAutomatedTestCasesErrorHandlingTest : public KV::Test::KvSelfTestApplication
{
};

// A run keeps nothing of the run: the helper is held as before, the
// error-handling flag is clear, and the mock traps errors again.
TEST_F(KvAutomatedTestCasesErrorHandlingTest, ARunLeavesNothingBehind)
{
    KvAutomatedTestCases_ErrorHandling cases;
    const long held_before = m_helper.use_count();
    auto parameters = std::make_shared<KvTestExecutionParameters>(TestType::CustomTest);
    parameters->m_test_data.clear();
    ASSERT_EQ(runOnTestThread([&] { cases.run(parameters); }), 0);
    EXPECT_EQ(m_helper.use_count(), held_before);
    EXPECT_FALSE(testManager()->isErrorHandlingTestRunning());
    mock()->setTrapOnErrorMessage(true);
}

// A new project with every check it reaches failing once: the operation
// returns each time, the application comes back to rest, every forced
// location is counted, and afterwards the checks see their real conditions.
TEST_F(KvAutomatedTestCasesErrorHandlingTest, ANewProjectWalksItsErrorPathsAndComesBackToRest)
{
    KvAutomatedTestCases_ErrorHandling cases;
    KV::Test::KvLogCapture log;
    // As the run has it: the forced errors reach the mock without failing.
    mock()->setTrapOnErrorMessage(false);
    const int code = runOnTestThread(
        [&] { cases.testNewProject(KV::Test::AutomatedTest::TestData::AudioFiles48_24_wav); });
    mock()->setTrapOnErrorMessage(true);
    ASSERT_EQ(code, 0);
    const int tested = log.count("ErrorHandling. Testing error at location:");
    EXPECT_TRUE(log.contains("ErrorHandling. Number of tested errors: " + std::to_string(tested)));
    EXPECT_EQ(KvAutomatedTestHelper::getStateId(), StateMachineClient::StateId::DiscLayout);
    EXPECT_FALSE(m_helper->isSkipResultChecks());
    std::atomic<bool> answer{false};
    KV::Test::KvBoundedThread([&answer] {
        answer = KV::ErrorHandling::KvConditionVerifierBase::checkTestErrors(
            1, KvSourceLocationInfo("/x/After.cpp", 1, "after"), true);
    });
    EXPECT_TRUE(answer.load());
}
// While result checks are skipped (an error tester lives), a save that failed
// rightly leaves the project unsaved and the command goes on; with the checks
// the same save fails the run.
TEST_F(KvAutomatedTestCasesErrorHandlingTest, ASaveThatFailsIsNoFailureWhileResultChecksAreSkipped)
{
    const auto files = toneFiles({"one.wav"});
    const juce::File blocker = m_components.home().getChildFile("not-a-folder");
    ASSERT_TRUE(blocker.replaceWithText("a file, so nothing can be saved below it"));
    const juce::File unreachable = blocker.getChildFile("project.groove");
    mock()->setTrapOnErrorMessage(false);
    ASSERT_EQ(runOnTestThread([&] { m_executor->runTest<KvTestCommandAddFiles>(files); }), 0);
    m_helper->setSkipResultChecks(true);
    const int skipped = runOnTestThread([&] { m_executor->runTest<KvTestCommandSaveProject>(unreachable); });
    const bool saved_while_skipped = m_helper->isProjectSaved();
    m_helper->setSkipResultChecks(false);
    const int checked = runOnTestThread([&] { m_executor->runTest<KvTestCommandSaveProject>(unreachable); });
    mock()->setTrapOnErrorMessage(true);
    EXPECT_EQ(skipped, 0);
    EXPECT_FALSE(saved_while_skipped);
    EXPECT_EQ(checked, KV::ErrorHandling::ErrorCode::Test::AutomatedTestFailed);
}
} // namespace
