/*
 * Runs groove generation end to end against the live application, one course per data set. Control
 * goes from run to testGrooveGeneration, which drives the application through test commands on the
 * shared executor and sends the display commands through the helper. The steps build on one
 * another: the groove runs need the added files, the display walk looks at the finished groove,
 * and the save comes last.
 */
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCases_GrooveProcessing.h"

#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Test/AutomatedTest/TestCases/TestPrePostSteps.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandGenerateGroove.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandSaveProject.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandStartAndCancelGrooveProcessing.h"
#include "Test/Mockups/KvUserInteractionMock.h"

#include <thread>

namespace KV::Test::AutomatedTest
{
using KV::UI::KvCommandIdentifier;

// Starts and ends on the groove view. The zoom toggle appears four times, an even number, while
// ruler, details and legend are toggled once each.
const std::array<KvCommandIdentifier, 15> KvAutomatedTestCases_GrooveProcessing::DisplayWalk = {
    KvCommandIdentifier::AnalysisShowGrooveView,     KvCommandIdentifier::AnalysisShowGrooveWidth,
    KvCommandIdentifier::AnalysisShowGrooveDepth,    KvCommandIdentifier::AnalysisShowLand,
    KvCommandIdentifier::AnalysisShowStylusVelocity, KvCommandIdentifier::AnalysisShowScopeView,
    KvCommandIdentifier::AnalysisToggleScopeZoom,    KvCommandIdentifier::AnalysisToggleScopeRuler,
    KvCommandIdentifier::AnalysisCenterScopeRuler,   KvCommandIdentifier::AnalysisToggleScopeDetails,
    KvCommandIdentifier::AnalysisToggleScopeLegend,  KvCommandIdentifier::AnalysisToggleScopeZoom,
    KvCommandIdentifier::AnalysisToggleScopeZoom,    KvCommandIdentifier::AnalysisToggleScopeZoom,
    KvCommandIdentifier::AnalysisShowGrooveView,
};

KvAutomatedTestCases_GrooveProcessing::KvAutomatedTestCases_GrooveProcessing()
    : KvAutomatedTestCasesBase(TestCasesId::GrooveProcessing)
{
}

void KvAutomatedTestCases_GrooveProcessing::run(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    for (const auto& data : parameters->m_test_data)
    {
        KV_LOG(Trace, Test, "Test audio data : " << data.m_name);
        testGrooveGeneration(data);
    }
}

void KvAutomatedTestCases_GrooveProcessing::testGrooveGeneration(KV::Test::Util::KvTestingDataFiles data)
{
    TestPrePostSteps steps(this, KV_SOURCE_LOCATION);

    m_executor->runTest<KvTestCommandAddFiles>(data.getFiles());
    // The cancelled run comes first, so the full run after it also shows that a cancel leaves the
    // application able to process again.
    m_executor->runTest<KvTestCommandStartAndCancelGrooveProcessing>();
    m_executor->runTest<KvTestCommandGenerateGroove>();

    // A command that never becomes enabled fails inside executeCommand.
    for (const auto command : DisplayWalk)
    {
        m_helper->executeCommand(command);
        // Fifteen commands at 1000 ms each make the walk last at least 15 seconds per data set.
        std::this_thread::sleep_for(DisplayWalkPause);
    }

    // The save command gets no file here, so the mock must hold the target before the command
    // runs.
    m_helper->getTestManager()->getUserInteractionMock()->setSaveProjectFile(m_helper->getTestProjectFile());
    m_executor->runTest<KvTestCommandSaveProject>();
}
} // namespace KV::Test::AutomatedTest
