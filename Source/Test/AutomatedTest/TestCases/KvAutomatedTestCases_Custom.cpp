/*
 * Replays two short command sequences around groove generation, each inside its own test frame and
 * on the files of one data set. The steps go through the shared executor, and their order is the
 * scenario itself.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_Custom.h"

#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandStartAndCancelGrooveProcessing.h"

namespace KV::Test::AutomatedTest
{
KvAutomatedTestCases_Custom::KvAutomatedTestCases_Custom() : KvAutomatedTestCasesBase(TestCasesId::Custom) {}

void KvAutomatedTestCases_Custom::run(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    // The parameters must not be null; an empty list of data sets runs nothing.
    for (const auto& data : parameters->m_test_data)
        triggerWaveformProblem(data);
}

void KvAutomatedTestCases_Custom::triggerWaveformProblem(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    m_executor->runTest<KvTestCommandAddFiles>(data.getFiles());
    // Both groove runs work in the same project, with no new project between them, so the full run
    // meets whatever the cancelled one left behind.
    m_executor->runTest<KvTestCommandStartAndCancelGrooveProcessing>();
    m_executor->runTest<KvTestCommandGenerateGroove>();
}

void KvAutomatedTestCases_Custom::triggerDeadlock(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);
    const juce::File file = m_helper->getTestProjectFile();
    m_executor->runTest<KvTestCommandAddFiles>(data.getFiles());
    m_executor->runTest<KvTestCommandGenerateGroove>();
    // Must directly follow the groove run: a step in between would change the timing this scenario
    // is about.
    m_executor->runTest<KvTestCommandSaveProject>(file, InvocationPolicy::Direct);
}
} // namespace KV::Test::AutomatedTest
