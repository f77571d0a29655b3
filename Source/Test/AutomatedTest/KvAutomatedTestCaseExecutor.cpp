/*
 * Guards and logs the self-test commands. beginCommand decides whether a command runs, is skipped
 * or ends in an error. raiseTrappedError is called there and again after the command's execute, so
 * an error trapped between two commands fails the next one before it starts. The stop flag and the
 * command count belong to one executor object, not to the whole run.
 */
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"

#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/Mockups/KvUserInteractionMock.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
KvAutomatedTestCaseExecutor::KvAutomatedTestCaseExecutor()
    : m_test_manager(InterfaceManager().getInterface<KV::Test::KvITestManager>())
{
}

bool KvAutomatedTestCaseExecutor::beginCommand()
{
    Util::KvTestVerify::verify(m_test_manager != nullptr && m_test_manager->isTestRunning());
    raiseTrappedError();
    if (KvAutomatedTestHelper::isStopTests())
    {
        // The first command after a stop request throws; later ones on this executor end here,
        // neither counted nor logged.
        if (m_stop_reported)
            return false;
        // Must be set before the throw, which leaves the method.
        m_stop_reported = true;
        KV_LOG(Trace, Test, "Signal to stop tests. Stopping... ");
        KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Test::FlowControl_TestsStopped>(
            KV_SOURCE_LOCATION);
    }
    return true;
}

void KvAutomatedTestCaseExecutor::raiseTrappedError()
{
    if (m_test_manager == nullptr || m_test_manager->getUserInteractionMock() == nullptr)
        return;
    std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error;
    // A trapped error without a record still fails the test; only its log text differs.
    if (!m_test_manager->getUserInteractionMock()->takeTrappedError(error))
        return;
    KV_LOG(Error, Test, "An error reached the user interaction during the test: "
                            << (error != nullptr ? error->getErrorCodeText() : std::string_view("(no record)")));
    Util::KvTestVerify::verify(false);
}

void KvAutomatedTestCaseExecutor::logAndShowStart(int count, const std::string& name)
{
    KV_LOG(Trace, Test, "Start executing test (count:" << count << ") : " << name);
    KV::Test::KvAutomatedTestStatusLineHandler::setCurrentTestCommand(name + "(" + std::to_string(count) + ")");
}

// Not reached when execute throws, so a start line without its end line points to the command that
// did not finish.
void KvAutomatedTestCaseExecutor::logEnd(int count, const std::string& name)
{
    KV_LOG(Trace, Test, "Done executing test (count:" << count << ") : " << name);
}
} // namespace KV::Test::AutomatedTest
