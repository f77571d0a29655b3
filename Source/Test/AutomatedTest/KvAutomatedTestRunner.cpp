/*
 * Drives a self-test suite from start to end: it prepares the application, runs the chosen test
 * cases one after the other, and puts the changed settings back however the run ends. Control goes
 * from runTests through setUpTestRun, runPasses and tearDownTestRun, with the shared parameter
 * object carrying both the options and the selected cases between them. A failure travels as an
 * exception through these steps, and a scope guard then does the restoring. The stop flag of the
 * helper is what ends a looping run.
 */
#include "Test/AutomatedTest/KvAutomatedTestRunner.h"

#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Threading/KvTestingCpuUtil.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseExecutor.h"
#include "Test/AutomatedTest/KvAutomatedTestCaseRegistry.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvAutomatedTestStatusLineHandler.h"
#include "Test/AutomatedTest/KvIAutomatedTestFactory.h"
#include "Test/AutomatedTest/KvITestManager.h"
#include "Test/AutomatedTest/TestCases/KvAutomatedTestCasesBase.h"
#include "Test/AutomatedTest/TestCommands/KvTestCommandNewProject.h"
#include "Test/Utilities/KvTestVerify.h"
#include "Utilities/FinalAction.h"
#include "Utilities/Singleton.h"

#include <chrono>
#include <thread>

namespace KV::Test::AutomatedTest
{
namespace
{
using KvAutomatedTestRunnerMessageResumeAllCommands =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ResumeAllCommands, KV::Messaging::KvMessageEmptyPayload>;
using KvAutomatedTestRunnerClock = std::chrono::steady_clock;

// Whole milliseconds since `start`, as the log lines give them.
double kvAutomatedTestRunnerElapsedMs(KvAutomatedTestRunnerClock::time_point start)
{
    const auto elapsed = KvAutomatedTestRunnerClock::now() - start;
    // The integer division drops the fraction before the conversion to double: 2,750,000 ns gives
    // 2.0, not 2.75.
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1'000'000);
}

// One shared instance, so that the restoring calls reach the same object that restricted the cores
// and started the busy threads.
KV::Test::KvTestingCpuUtil& kvAutomatedTestRunnerCpuUtil()
{
    return Orlisk::Lib::Util::Singleton<KV::Test::KvTestingCpuUtil>::getInstance();
}

// Does nothing when the item is not found. Listeners are notified, as with any other change of the
// setting.
void kvAutomatedTestRunnerSetItem24(bool value)
{
    if (auto* item = KV::Config::findConfigItem<24>())
        item->set(value, Orlisk::Typewrapper::ChangeOptions::SendNotification, Orlisk::Typewrapper::ChangeSource::Setter);
}
} // namespace

KvAutomatedTestRunner::KvAutomatedTestRunner()
{
    InterfaceManager registry;
    m_test_manager = registry.getInterface<KV::Test::KvITestManager>();
    auto* factory = registry.getInterface<KvIAutomatedTestFactory>();
    m_executor = factory->getTestCaseExecutor();
    m_helper = factory->getTestHelper();
    // Both hooks capture the bare pointer to this runner, so it has to stay at its address for as
    // long as they are installed.
    m_executor->setBeforeCommandHook([this] { beforeTestCommand(); });
    m_executor->setAfterCommandHook([this] { afterTestCommand(); });
}

KvAutomatedTestRunner::~KvAutomatedTestRunner()
{
    // The hooks call this runner: they must not outlive it.
    m_executor->setBeforeCommandHook({});
    m_executor->setAfterCommandHook({});
}

// Runs one whole suite and returns when it has ended; a failure in setup, in a case or in the
// teardown leaves as an exception. The parameters must not be null, and the list of selected cases
// is written into the caller's object.
void KvAutomatedTestRunner::runTests(std::shared_ptr<KvTestExecutionParameters> parameters)
{
    // Stored before the guard below is made, because restoreApplication reads the parameters even
    // when the setup fails at its first step.
    m_parameters = std::move(parameters);
    // A failed suite must not leave the mock answering for the user, the
    // cores restricted, busy threads spinning or the status line standing.
    auto restore = Orlisk::Lib::Util::finally([this] { restoreApplication(); });

    setUpTestRun();
    const std::string type_name(KV::Enum::name(m_parameters->m_test_type));
    KV_LOG(Trace, Test, "Test suite started : " << type_name);
    const auto suite_start = KvAutomatedTestRunnerClock::now();
    KV_LOG(Trace, Test, "Automated test thread has started.");
    // Remembered so that restoreApplication shows the bar again only if this run has hidden it.
    m_progress_bar_hidden = !m_parameters->m_show_progress_bar;
    if (m_progress_bar_hidden)
        InterfaceManager().getInterface<KV::Test::KvITestManager>()->setShowProgressBar(false);

    const int cases_run = runPasses();

    KV_LOG(Trace, Test, "Test suite ended : " << type_name);
    KV_LOG(Trace, Test, "Test suite execution time (ms): " << kvAutomatedTestRunnerElapsedMs(suite_start));
    // On the normal path the application is restored here, before the commands are resumed; the
    // guard's later call then finds the work done.
    tearDownTestRun();
    // Posted ahead of the check for an empty run, so the commands are resumed even when that check
    // raises its error.
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvAutomatedTestRunnerMessageResumeAllCommands());

    // An unattended run that tested nothing must not pass.
    if (m_parameters->m_command_line && cases_run == 0)
    {
        KV_LOG(Error, Test, "No test case ran: a test run from the command line that tests nothing fails.");
        KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Test::AutomatedTestFailed>(
            KV_SOURCE_LOCATION);
    }
}

// Applies the options of the run and selects its cases. An exception from any step ends the suite
// before a case has run.
void KvAutomatedTestRunner::setUpTestRun()
{
    const KvTestExecutionParameters& parameters = *m_parameters;
    m_test_manager->setShowUserInteraction(parameters.m_show_interaction_window);
    m_test_manager->setTestRunning(true);
    m_test_manager->setWatchdogEnabled(parameters.m_watchdog_enabled);
    // The folder comes first, since the file check that follows needs it to exist; a missing test
    // file raises an error here instead of in the middle of a case.
    m_helper->checkAndSetCloudFolderIfNeeded();
    m_helper->CheckTestFiles();

    const KvAutomatedTestCaseRegistry registry;
    m_parameters->m_test_case_objects = selectTestCases(registry, parameters);

    // Held for the whole suite (and written back at its end), so that the
    // cases run with it.
    if (const auto* item = KV::Config::findConfigItem<24>())
    {
        // Read before the new value is set. The member stays empty when the item is missing or the
        // setup failed earlier, and then nothing is written back.
        m_previous_debug_error_text = item->get();
        kvAutomatedTestRunnerSetItem24(parameters.m_show_debug_error_text);
    }

    // The flag is static and shared by all helpers: left set by an earlier suite, it would make
    // the first wait of this one raise the stop error.
    KvAutomatedTestHelper::setStopTests(false);
    // The stop of an earlier suite is reported again in this one.
    m_executor->resetStopReported();
    // restoreApplication tests these same two flags to decide what to undo, so they must not
    // change while the suite runs.
    if (parameters.m_restrict_max_cores)
        kvAutomatedTestRunnerCpuUtil().restrictAvailableCpuCores(parameters.m_num_max_cores);
    if (parameters.m_use_busy_threads)
        kvAutomatedTestRunnerCpuUtil().startBusyThreads(parameters.m_num_busy_threads);

    const auto* unattended = KV::Config::findConfigItem<23>();
    // The conditional applies to the whole "or" expression. The result is 0 only when
    // m_debug_break is on and item 23 is false or missing; with item 23 true it is 1 whatever
    // m_debug_break says.
    KV::Test::Util::KvTestVerify::m_fail_action =
        (unattended != nullptr && unattended->get()) || !parameters.m_debug_break ? 1 : 0;
}

// Returns the number of case runs, not of distinct cases: three cases in two passes give 6. A case
// that raises an error is not counted, as the exception leaves this method.
int KvAutomatedTestRunner::runPasses()
{
    int cases_run = 0;
    for (;;)
    {
        // A copy for each pass: a change to the list in the parameters during a pass cannot
        // disturb the iteration and takes effect with the next pass.
        const auto cases = m_parameters->m_test_case_objects;
        for (const auto& test_cases : cases)
        {
            const auto case_start = KvAutomatedTestRunnerClock::now();
            KV_LOG(Trace, Test, "Running test case : " << test_cases->getTestCasesName());
            test_cases->run(m_parameters);
            // A failure that a test method's end met is raised here, where it
            // can end the suite.
            test_cases->rethrowPendingFailure();
            ++cases_run;
            KV_LOG(Trace, Test, "Test case execution time (ms): " << kvAutomatedTestRunnerElapsedMs(case_start));
        }
        // Tested only after a full pass, so the list is gone through once even without loop mode.
        // Between two cases nothing here looks at the stop flag.
        if (!m_parameters->m_loop_mode || KvAutomatedTestHelper::isStopTests())
            break;
        // Nothing to run: wait for the stop without spinning.
        if (cases.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return cases_run;
}

void KvAutomatedTestRunner::tearDownTestRun()
{
    // Runs while the test settings still hold. If the command fails, the guard in runTests does
    // the restoring instead.
    m_executor->runTest<KvTestCommandNewProject>();
    restoreApplication();
}

// Undoes what the setup changed, using the parameters and the values remembered in members. It is
// reached twice in a normal run, from the teardown and from the guard, and acts on the first call.
void KvAutomatedTestRunner::restoreApplication()
{
    if (m_restored)
        return;
    // Set before the work, so that a step that throws is logged once and not tried again by the
    // guard.
    m_restored = true;
    // Runs while a failure unwinds too: nothing may leave it.
    try
    {
        if (m_parameters->m_restrict_max_cores)
            kvAutomatedTestRunnerCpuUtil().setAllAvailableCpuCores();
        if (m_parameters->m_use_busy_threads)
            kvAutomatedTestRunnerCpuUtil().stopBusyThreads();
        KV::Test::KvAutomatedTestStatusLineHandler::clearStatusLine();
        m_test_manager->setTestRunning(false);
        if (m_previous_debug_error_text)
            kvAutomatedTestRunnerSetItem24(*m_previous_debug_error_text);
        if (m_progress_bar_hidden)
            InterfaceManager().getInterface<KV::Test::KvITestManager>()->setShowProgressBar(true);
    }
    catch (const std::exception& exception)
    {
        KV_LOG(Error, Test, "Putting the application back after the test run failed: " << exception.what());
    }
    catch (...)
    {
        KV_LOG(Error, Test, "Putting the application back after the test run failed.");
    }
}

// A suite other than CustomTest comes whole from the registry, and the ids in the parameters are
// ignored. For CustomTest the ids give the order, and a repeated id is scheduled again: with A, an
// unregistered id, and A, the result holds two entries. If no id is registered the list is empty,
// which makes a command-line run without loop mode fail in runTests.
KvAutomatedTestRunner::CaseList KvAutomatedTestRunner::selectTestCases(const KvAutomatedTestCaseRegistry& registry,
                                                                      const KvTestExecutionParameters& parameters)
{
    if (parameters.m_test_type != TestType::CustomTest)
        return registry.getSuite(parameters.m_test_type);
    CaseList cases;
    for (const TestCasesId id : parameters.m_test_cases)
    {
        KV_LOG(Trace, Test, "Scheduled test case : " << KV::Enum::name(id));
        if (auto test_cases = registry.find(id))
            cases.push_back(std::move(test_cases));
        else
            KV_LOG(Error, Test, "Test case " << static_cast<int>(id) << " has no test-case class: left out.");
    }
    return cases;
}
} // namespace KV::Test::AutomatedTest
