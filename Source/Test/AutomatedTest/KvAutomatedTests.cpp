/*
 * Runs a self-test suite on a thread of its own and reports how it ended. A RunTest message goes
 * through runTest to launchRun, which claims the process-wide run flag and launches the thread;
 * runSuite then calls the suite, catches whatever it throws, has outcomeOf turn that into an exit
 * code with text, and hands the result to report. The thread clears the flag as its last step, and
 * the destructor polls that same flag to learn that the run is over. Stopping is cooperative:
 * StopTest and the destructor only raise the helper's stop flag.
 */
#include "Test/AutomatedTest/KvAutomatedTests.h"

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ErrorHandler/KvException.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "Infrastructure/Messaging/KvMessagePayloadShutDownApplicaton.h"
#include "Infrastructure/Threading/KvApplicationThread.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvAutomatedTestRunner.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Utilities/KvTemporaryAssertionModeChanger.h"

#include <JuceHeader.h>

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <typeinfo>

namespace KV::Test::AutomatedTest
{
namespace
{
using KV::Lifecycle::ApplicationExitCode;
using KV::Messaging::KvMessageHandler;
using KvAutomatedTestsMessageShowMessageBox =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ShowMessageBox, KV::Messaging::KvMessagePayloadShowMessageBox>;

constexpr const char* kvAutomatedTestsThreadName = "KvAutomatedTests";

// The readable name of an object's dynamic type.
std::string kvAutomatedTestsTypeName(const std::type_info& type)
{
    // The demangler allocates the text with malloc, so it is copied into a string and then given
    // back with free, which accepts null. On failure the raw name is used. For std::runtime_error
    // the raw name is "St13runtime_error" and the result "std::runtime_error".
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

// The report lines of a KvError: what ended the suite, then the record's text.
KvAutomatedTests::Outcome kvAutomatedTestsOutcomeOfError(const KV::ErrorHandling::KvError& error)
{
    namespace Codes = KV::ErrorHandling::ErrorCode;
    KvAutomatedTests::Outcome outcome;
    // Three codes get an exit code of their own; any other KvError falls to the default. The title
    // is not set here, so these outcomes keep "Automated tests" from the struct.
    switch (error.getErrorCode())
    {
    case Codes::Test::FlowControl_TestsStopped:
        outcome.exit_code = ApplicationExitCode::UserStopped;
        outcome.report = "Automated tests stopped by user.";
        break;
    case Codes::Test::AutomatedTestFailed:
        outcome.exit_code = ApplicationExitCode::AutomatedTestFailed;
        outcome.report = "Automated test verification failed.";
        break;
    case Codes::Exception::Assert:
        outcome.exit_code = ApplicationExitCode::AssertionFailed;
        outcome.report = "Assertion failed in automated test.";
        break;
    default:
        outcome.exit_code = ApplicationExitCode::KvError;
        outcome.report = "KvError exception thrown.";
        break;
    }
    // The line break is added even when the error carries no data, so the report may end with it.
    outcome.report += "\n";
    if (const auto& data = error.getErrorData())
        outcome.report += data->getPublicText();
    return outcome;
}
} // namespace

KvAutomatedTests::KvAutomatedTests()
{
    KvMessageHandler::registerMessageCallback(this, &KvAutomatedTests::onRunTest);
    KvMessageHandler::registerMessageCallback(this, &KvAutomatedTests::onStopTest);
}

KvAutomatedTests::~KvAutomatedTests()
{
    // Listening ends before the flag is read, so that no RunTest delivered to this object starts
    // another run while the destructor is waiting for the current one.
    stopListening();
    if (!m_run_active.load())
        return;
    // The application is going away under a running suite: the suite must
    // end before the services it drives do. Its waits end on the stop flag.
    KV_LOG(Warning, Test, "The application ends during an automated test run: stopping it.");
    KvAutomatedTestHelper::setStopTests(true);
    // The steady clock keeps the limit at 10 s even if the system time is changed meanwhile. With
    // a 10 ms sleep per round the flag is read at most about 1000 times.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(StopWaitSeconds);
    while (m_run_active.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop ends either because the run finished or because time ran out; reading the flag
    // again tells the two apart.
    if (m_run_active.load())
        KV_LOG(Error, Test, "The automated test run did not end within " << StopWaitSeconds << " s.");
}

void KvAutomatedTests::onRunTest(MessageRunTest& message)
{
    runTest(message.getPayload().getParameters());
}

void KvAutomatedTests::onStopTest(MessageStopTest&)
{
    // Returns at once. The run thread clears its active flag later, after the suite has ended and
    // the outcome is reported, so a RunTest sent right after a stop can still be refused.
    KvAutomatedTestHelper::setStopTests(true);
}

void KvAutomatedTests::runTest(Parameters parameters)
{
    // The runner is created inside the suite and so lives on the run thread. It is destroyed when
    // the suite returns or throws, before the outcome is reported.
    launchRun(std::move(parameters), [](const Parameters& run_parameters) {
        KvAutomatedTestRunner runner;
        runner.runTests(run_parameters);
    });
}

bool KvAutomatedTests::launchRun(Parameters parameters, Suite suite)
{
    // Checked before the flag is claimed, so this early return has nothing to undo.
    if (parameters == nullptr)
    {
        KV_LOG(Error, Test, "RunTest without test parameters: no test run started.");
        return false;
    }
    // The runner, the test manager's flags and the shared executor serve one
    // run at a time.
    if (m_run_active.exchange(true))
    {
        KV_LOG(Warning, Test, "RunTest refused: an automated test run is still active.");
        return false;
    }
    // The parameters are copied into the thread's function because the failure path below still
    // reads them; the suite is moved, as nothing here needs it again. The function is mutable so
    // that it can empty both captures itself instead of leaving that to its own destruction, which
    // comes after the flag is cleared.
    const bool launched = juce::Thread::launch([parameters, suite = std::move(suite)]() mutable {
        KV::Threading::setCurrentThreadName(kvAutomatedTestsThreadName);
        runSuite(parameters, suite);
        // The case objects go before the run counts as ended: whoever waits
        // for the end may take the services they hold down next.
        suite = nullptr;
        parameters.reset();
        KV::Threading::releaseMultipleLogsOwnership();
        // Must stay last: once this is false a new run may start and the destructor stops waiting.
        // A throwing suite gets here too, since runSuite catches what it throws.
        m_run_active = false;
    });
    if (launched)
        return true;
    // Without a thread nobody else would clear the flag, and every later run would be refused.
    m_run_active = false;
    KV_LOG(Error, Test, "The automated test thread could not be started.");
    Outcome outcome;
    outcome.exit_code = ApplicationExitCode::UnknownError;
    outcome.report = "The automated test thread could not be started.";
    outcome.title = "Error in automated tests (Unknown exception)";
    report(outcome, parameters->m_command_line);
    return false;
}

KvAutomatedTests::Outcome KvAutomatedTests::runSuite(const Parameters& parameters, const Suite& suite)
{
    using AssertionMode = KV::Util::KvAssertionControl::AssertionMode;
    // A debugger trap without a debugger would end the application.
    const AssertionMode mode = !parameters->m_command_line && juce::Process::isRunningUnderDebugger()
                                   ? AssertionMode::DebugBreak
                                   : AssertionMode::ThrowKvErrorViaEH;
    // Holds the exception beyond the catch block, so that it can be examined after the assertion
    // mode has been restored.
    std::exception_ptr failure;
    try
    {
        // Gone before the outcome is reported: the report runs in the mode
        // that was in force before the run.
        KV::Util::KvTemporaryAssertionModeChanger changer(mode);
        suite(parameters);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    const Outcome outcome = outcomeOf(failure);
    report(outcome, parameters->m_command_line);
    return outcome;
}

KvAutomatedTests::Outcome KvAutomatedTests::outcomeOf(const std::exception_ptr& failure)
{
    // Rethrowing a null exception pointer is undefined, so the suite that simply returned is dealt
    // with first and gets the default outcome, Success.
    if (failure == nullptr)
        return Outcome{};
    // Rethrowing lets the handlers sort the failure by type. The first match wins, so the
    // application's own types stand before std::exception and the catch-all comes last; in another
    // order a general handler could take an exception meant for a more specific one.
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        return kvAutomatedTestsOutcomeOfError(error);
    }
    catch (const KV::ErrorHandling::KvException& exception)
    {
        // Its what() is the standard one; the text says what happened.
        return {ApplicationExitCode::KvException,
                "A KvException occurred while running the test cases\n" + kvAutomatedTestsTypeName(typeid(exception)) +
                    "\nDesc:" + exception.getText(),
                "Error in automated tests (KvException)"};
    }
    catch (const std::exception& exception)
    {
        return {ApplicationExitCode::StdException,
                "A std::exception occurred while running the test cases\n" + kvAutomatedTestsTypeName(typeid(exception)) +
                    "\nDesc:" + exception.what(),
                "Error in automated tests (std::exception)"};
    }
    catch (...)
    {
        return {ApplicationExitCode::UnknownError, "An general error occurred while running the test cases.",
                "Error in automated tests (Unknown exception)"};
    }
}

// Takes one of three ways: shut-down for a command-line run whatever its outcome, a warning box
// for a failed run, an information box for the rest. The messages are posted asynchronously, so
// the run thread does not wait for the user to close a box.
void KvAutomatedTests::report(const Outcome& outcome, bool command_line)
{
    // A stop by the user is no failure: it is not logged here and gets no warning box, though a
    // command-line run still exits with the UserStopped code.
    const bool failed =
        outcome.exit_code != ApplicationExitCode::Success && outcome.exit_code != ApplicationExitCode::UserStopped;
    // The log is the only report of an unattended run.
    if (failed)
        KV_LOG(Trace, Test, outcome.report);
    if (command_line)
    {
        KvMessageHandler::postMessageAsync(
            new KV::Messaging::KvMessagePayloadShutDownApplicaton::Message(outcome.exit_code, ShutDownReason, true));
        return;
    }
    if (failed)
    {
        KvMessageHandler::postMessageAsync(new KvAutomatedTestsMessageShowMessageBox(
            juce::String::fromUTF8(outcome.title.c_str()), juce::MessageBoxIconType::WarningIcon,
            KV::Messaging::MessageBoxInvocationMode::Modal, juce::String::fromUTF8(outcome.report.c_str()), true));
        return;
    }
    // Only Success and UserStopped get here. The text follows the stop flag and not the exit code,
    // so a suite that returned normally after a stop request also reads "Test stopped by user."
    KvMessageHandler::postMessageAsync(new KvAutomatedTestsMessageShowMessageBox(
        "Automated tests", juce::MessageBoxIconType::InfoIcon, KV::Messaging::MessageBoxInvocationMode::Modal,
        KvAutomatedTestHelper::isStopTests() ? "Test stopped by user." : "All automated tests finished.", true));
}
} // namespace KV::Test::AutomatedTest
