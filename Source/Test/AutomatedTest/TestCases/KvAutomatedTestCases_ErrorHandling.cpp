/*
 * Forces failures into ordinary project operations and expects the application to survive them.
 * run() first switches the mock and the test manager to tolerate errors, then takes each data set
 * through the tests. A walking test prepares its project with the real checks, hands one operation
 * to walkErrorPaths(), and that repeats it under an error tester. What is needed before the
 * operation must therefore stay outside the lambda, or its checks would be made to fail as well.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_ErrorHandling.h"

#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedErrorTester.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddSide.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandLoadProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/Mockups/KvUserInteractionMock.h"
#include "Test/TestData/KvTestData.h"
#include "Test/TestData/KvTestingDataFiles.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/FinalAction.h"

namespace KV::Test::AutomatedTest
{
namespace
{
// The single place that chooses the files, so that the load, save, add and groove tests work on
// the same material.
const KV::Test::Util::KvTestingDataFiles& errorHandlingData()
{
    return TestData::AudioFiles48_24_wav;
}
} // namespace

KvAutomatedTestCases_ErrorHandling::KvAutomatedTestCases_ErrorHandling()
    : KvAutomatedTestCasesBase(TestCasesId::ErrorHandling)
{
}

KvAutomatedTestCases_ErrorHandling::~KvAutomatedTestCases_ErrorHandling() = default;

void KvAutomatedTestCases_ErrorHandling::run(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    auto* test_manager = m_helper->getTestManager();
    auto* mock = test_manager->getUserInteractionMock();
    // The forced errors are answered by the mock instead of failing the run,
    // and an unattended run is not shut down by them.
    mock->setTrapOnErrorMessage(false);
    // Set before the first test, since errors are forced from there on.
    test_manager->setErrorHandlingTestRunning(true);
    // Runs however run() is left, also by an exception. It sets fixed values, false and true, and
    // does not bring back what was set before.
    auto restore = Orlisk::Lib::Util::finally([mock, test_manager] {
        test_manager->setErrorHandlingTestRunning(false);
        mock->setTrapOnErrorMessage(true);
    });

    // As the tests ignore the set they are given, the list decides only how often they run: two
    // data sets mean 14 test calls.
    for (const auto& data : parameters->m_test_data)
    {
        testNewProject(data);
        testLoadProject(data);
        testSaveProject(data);
        testAddFiles(data);
        testAddSide(data);
        testGenerateGroove(data);
        testPresets(data);
    }
}

// The operation is called several times in one project, so it must be able to start from the state
// that its own failed repetition left behind.
void KvAutomatedTestCases_ErrorHandling::walkErrorPaths(const std::function<void()>& operation)
{
    {
        // The case's own helper: nothing outlives the run (a helper kept
        // until the process ends would outlive the services it leaves).
        KvAutomatedErrorTester tester(operation, [this](bool skip) { m_helper->setSkipResultChecks(skip); });
        // The tester must be gone before the wait below: the end of the scope removes the hook and
        // turns the result checks on again, so the state is judged under real conditions.
        tester.run();
    }
    // An error path that leaves the application busy fails here.
    KV::Test::Util::KvTestVerify::verify(
        m_helper->waitForState(StateMachineClient::StateId::DiscLayout, KvAutomatedTestHelper::DefaultTimeoutMs, 10));
}

void KvAutomatedTestCases_ErrorHandling::testNewProject(KV::Test::Util::KvTestingDataFiles)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    walkErrorPaths([this] { m_executor->runTest<KvTestCommandNewProject>(InvocationPolicy::Direct); });
}

void KvAutomatedTestCases_ErrorHandling::testLoadProject(KV::Test::Util::KvTestingDataFiles)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    // Made before the tester exists, so the file on disk comes from a run without forced failures,
    // and every repetition loads this same file.
    const juce::File project = m_helper->addFileGenerateGrooveAndSaveProject(errorHandlingData().getFile(), true);
    walkErrorPaths([this, project] { m_executor->runTest<KvTestCommandLoadProject>(project, InvocationPolicy::Direct); });
    // A new project with the hook removed, showing that the command still works after the forced
    // failures.
    m_executor->runTest<KvTestCommandNewProject>(InvocationPolicy::Direct);
}

void KvAutomatedTestCases_ErrorHandling::testSaveProject(KV::Test::Util::KvTestingDataFiles)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    m_executor->runTest<KvTestCommandAddFiles>(errorHandlingData().getFiles());
    // Only the saving is repeated; the tracks were added once, ahead of the walk.
    walkErrorPaths([this] { m_executor->runTest<KvTestCommandSaveProject>(juce::File(), InvocationPolicy::Direct); });
    m_executor->runTest<KvTestCommandNewProject>(InvocationPolicy::Direct);
}

void KvAutomatedTestCases_ErrorHandling::testAddFiles(KV::Test::Util::KvTestingDataFiles)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    // Nothing clears the project between repetitions, so files added by an earlier one may still
    // be there when the next begins.
    walkErrorPaths([this] { m_executor->runTest<KvTestCommandAddFiles>(errorHandlingData().getFiles()); });
}

void KvAutomatedTestCases_ErrorHandling::testAddSide(KV::Test::Util::KvTestingDataFiles)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    walkErrorPaths([this] { m_executor->runTest<KvTestCommandAddSide>(); });
}

void KvAutomatedTestCases_ErrorHandling::testGenerateGroove(KV::Test::Util::KvTestingDataFiles)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    m_executor->runTest<KvTestCommandAddFiles>(errorHandlingData().getFiles());
    // Every repetition starts from the tracks added above, so an error path that lost them would
    // affect the following ones.
    walkErrorPaths([this] { m_executor->runTest<KvTestCommandGenerateGroove>(); });
    m_executor->runTest<KvTestCommandNewProject>(InvocationPolicy::Direct);
}

void KvAutomatedTestCases_ErrorHandling::testPresets(KV::Test::Util::KvTestingDataFiles)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
}
} // namespace KV::Test::AutomatedTest
