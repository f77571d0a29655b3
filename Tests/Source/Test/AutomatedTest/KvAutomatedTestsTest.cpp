/*
 * Checks how the end of an automated test run turns into an exit code, a report and a message. The
 * suite is handed over as a callable, so a test picks the ending by letting it return or throw, or
 * by raising the stop flag. One test maps exceptions directly with outcomeOf(); others go through
 * runSuite() or, for a run in its own thread, launchRun(), while a listener records the resulting
 * shut-down or box as text. The stop flag and the assertion mode are static state shared by the
 * tests, which the fixture puts back.
 */
#include "Components/TextTranslationHandler/KvComponent_TextTranslationHandler.h"
#include "Infrastructure/Common/KvApplicationExitCode.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/Messaging/KvMessagePayloadShowMessageBox.h"
#include "Infrastructure/Messaging/KvMessagePayloadShutDownApplicaton.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvLogCapture.h"
#include "Support/KvTestSupport.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/AutomatedTest/KvAutomatedTests.h"
#include "Test/AutomatedTest/KvTestExecutionParameters.h"
#include "Threading/ThreadName.h"
#include "Utilities/KvAssertionControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using KV::Lifecycle::ApplicationExitCode;
using KV::Test::AutomatedTest::KvAutomatedTestHelper;
using KV::Test::AutomatedTest::KvAutomatedTests;
using KV::Test::AutomatedTest::KvTestExecutionParameters;
using KV::Test::AutomatedTest::TestType;
using AssertionMode = KV::Util::KvAssertionControl::AssertionMode;
namespace Codes = KV::ErrorHandling::ErrorCode;

// What a suite that ends this way throws; the registered record is taken away
// again, as the tests need only the exception.
template <KV::ErrorHandling::KvErrorCode_t Code, class... Ts>
std::exception_ptr kvAutomatedTestsErrorOf(Ts&&... values)
{
    // The error is really thrown and caught, so the tests get the same exception type that
    // setErrorAndThrow gives a suite. The returned pointer keeps the exception object alive after
    // the handler has ended.
    try
    {
        KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<Code>(KV_SOURCE_LOCATION, std::forward<Ts>(values)...);
    }
    catch (...)
    {
        KV::ErrorHandling::KvErrorHandler::getErrorDataByCode(true, Code);
        return std::current_exception();
    }
    // Reached only if nothing was thrown. A null pointer stands for a suite that returned, so the
    // rows built from it would then fail on their exit code.
    return nullptr;
}

// Expected reports are built from the error's own text, so they do not repeat its wording. The
// pointer must not be null and must hold a KvError; another exception type would leave this
// function and fail the test.
std::string kvAutomatedTestsPublicText(const std::exception_ptr& failure)
{
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const KV::ErrorHandling::KvError& error)
    {
        return error.getErrorData()->getPublicText();
    }
}

// A type of its own shows that the report names the type actually thrown, namespace included, and
// not the base class by which it can be caught.
class KvAutomatedTestsTestException : public KV::ErrorHandling::KvException
{
public:
    using KvException::KvException;
};

// The shut-downs and message boxes a run asks for.
class KvAutomatedTestsReports : public KV::Messaging::KvMessageListener<KvAutomatedTestsReports>
{
public:
    using MessageShowMessageBox = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ShowMessageBox,
                                                           KV::Messaging::KvMessagePayloadShowMessageBox>;

    KvAutomatedTestsReports()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAutomatedTestsReports::onShutDown);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAutomatedTestsReports::onBox);
    }
    // Listening has to end here: the base class destructor runs after the mutex and the list are
    // gone, and a callback arriving in between would use them.
    ~KvAutomatedTestsReports() override { stopListening(); }

    // A shut-down becomes one comparable string, such as "quit 38 FunctionalityTestCommandLine
    // unchecked": exit code, reason, then the payload's flag as "unchecked" when set and "checked"
    // otherwise.
    void onShutDown(KV::Messaging::KvMessagePayloadShutDownApplicaton::Message& message)
    {
        const auto& payload = message.getPayload();
        std::lock_guard lock(m_mutex);
        m_reports.push_back("quit " + std::to_string(static_cast<int>(payload.getExitCode())) + " " +
                            payload.getReason() + (payload.getFlag() ? " unchecked" : " checked"));
    }
    // Written as icon, mode, "forced" if shown while suppressed, then title and text around a bar.
    // An icon other than warning or info adds no word, so a wrong icon shows up as a differing
    // string.
    void onBox(MessageShowMessageBox& message)
    {
        const auto& payload = message.getPayload();
        std::lock_guard lock(m_mutex);
        m_reports.push_back(
            std::string("box ") + (payload.getIconType() == juce::MessageBoxIconType::WarningIcon ? "warning " : "") +
            (payload.getIconType() == juce::MessageBoxIconType::InfoIcon ? "info " : "") +
            (payload.getInvocationMode() == KV::Messaging::MessageBoxInvocationMode::Modal ? "modal " : "async ") +
            (payload.isShownWhileSuppressed() ? "forced " : "") + payload.getTitle().toStdString() + " | " +
            payload.getText().toStdString());
    }
    // Returns a copy made under the lock, so a caller can compare it while further messages are
    // being recorded.
    std::vector<std::string> reports()
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_reports;
};

struct KvAutomatedTestsTest : ::testing::Test
{
    KvAutomatedTestsTest() { m_texts.create(); }
    // Static state outlives the fixture: a stop flag left raised, as by the test that ends during
    // a run, would break the next test that expects it down. The texts are destroyed here while
    // the messaging member, declared before them, still exists.
    ~KvAutomatedTestsTest() override
    {
        m_texts.destroy();
        KvAutomatedTestHelper::setStopTests(false);
        KV::Util::KvAssertionControl::setAssertMode(AssertionMode::AssertionsEnabled);
    }

    // The flag decides how the run reports: true leads to a shut-down message, false to a message
    // box.
    static std::shared_ptr<KvTestExecutionParameters> parameters(bool command_line)
    {
        auto result = std::make_shared<KvTestExecutionParameters>(TestType::CustomTest);
        result->m_command_line = command_line;
        return result;
    }

    KV::Test::KvMessagingTestEnvironment messaging;
    KV::Lifecycle::KvComponent_TextTranslationHandler m_texts;
};

// Every kind of end of a suite, as exit code, report and title.
TEST_F(KvAutomatedTestsTest, EveryKindOfEndHasItsExitCodeReportAndTitle)
{
    struct Row
    {
        const char* name;
        std::exception_ptr failure;
        ApplicationExitCode exit_code;
        std::string report;
        std::string title;
    };
    // Made before the table because the expected reports quote their public texts.
    const auto stopped = kvAutomatedTestsErrorOf<Codes::Test::FlowControl_TestsStopped>();
    const auto failed = kvAutomatedTestsErrorOf<Codes::Test::AutomatedTestFailed>();
    const auto assertion = kvAutomatedTestsErrorOf<Codes::Exception::Assert>(std::string("x > 0"));
    const auto not_found = kvAutomatedTestsErrorOf<Codes::File::NotFound>(std::string("/data/missing.wav"));
    // The rows go from specific to general: three particular error codes, another KvError, a
    // KvException, a std::exception and finally an int, which belongs to none of these. The null
    // pointer in the first row is a suite that returned normally, with success and an empty
    // report.
    const std::vector<Row> rows{
        {"returned", nullptr, ApplicationExitCode::Success, "", "Automated tests"},
        {"stopped", stopped, ApplicationExitCode::UserStopped,
         "Automated tests stopped by user.\n" + kvAutomatedTestsPublicText(stopped), "Automated tests"},
        {"verification failed", failed, ApplicationExitCode::AutomatedTestFailed,
         "Automated test verification failed.\n" + kvAutomatedTestsPublicText(failed), "Automated tests"},
        {"assertion", assertion, ApplicationExitCode::AssertionFailed,
         "Assertion failed in automated test.\n" + kvAutomatedTestsPublicText(assertion), "Automated tests"},
        {"other error", not_found, ApplicationExitCode::KvError,
         "KvError exception thrown.\nFile not found: /data/missing.wav", "Automated tests"},
        {"KvException", std::make_exception_ptr(KvAutomatedTestsTestException("lock lost")),
         ApplicationExitCode::KvException,
         "A KvException occurred while running the test cases\n(anonymous namespace)::KvAutomatedTestsTestException"
         "\nDesc:lock lost",
         "Error in automated tests (KvException)"},
        {"std::exception", std::make_exception_ptr(std::runtime_error("disk gone")), ApplicationExitCode::StdException,
         "A std::exception occurred while running the test cases\nstd::runtime_error\nDesc:disk gone",
         "Error in automated tests (std::exception)"},
        {"anything else", std::make_exception_ptr(42), ApplicationExitCode::UnknownError,
         "An general error occurred while running the test cases.", "Error in automated tests (Unknown exception)"},
    };
    for (const auto& row : rows)
    {
        const auto outcome = KvAutomatedTests::outcomeOf(row.failure);
        // Compared as integers, so a failure prints the two exit codes as numbers.
        EXPECT_EQ(static_cast<int>(outcome.exit_code), static_cast<int>(row.exit_code)) << row.name;
        EXPECT_EQ(outcome.report, row.report) << row.name;
        EXPECT_EQ(outcome.title, row.title) << row.name;
    }
    // The codes the process ends with, as the outcome table gives them.
    EXPECT_EQ(static_cast<int>(KvAutomatedTests::outcomeOf(failed).exit_code), 38);
    EXPECT_EQ(static_cast<int>(KvAutomatedTests::outcomeOf(stopped).exit_code), 16);
    EXPECT_EQ(static_cast<int>(KvAutomatedTests::outcomeOf(assertion).exit_code), 32);
    EXPECT_EQ(static_cast<int>(KvAutomatedTests::outcomeOf(not_found).exit_code), 35);
}

// The report of a run: a command-line run always quits with its code and
// without the unsaved-project check; a dialog run shows a forced box. The
// suite runs with failed checks raising the error (no debugger attached),
// and the mode before the run is back for the report.
TEST_F(KvAutomatedTestsTest, EachEndIsReportedByItsShutDownOrBox)
{
    struct Row
    {
        const char* name;
        bool command_line;
        // Takes the place of the test cases: returning passes the run, throwing selects the kind
        // of failure.
        std::function<void()> suite;
        std::string report;
        // The report in the log (a failure only).
        std::string logged;
    };
    const auto failed = kvAutomatedTestsErrorOf<Codes::Test::AutomatedTestFailed>();
    const std::string failed_report = "Automated test verification failed.\n" + kvAutomatedTestsPublicText(failed);
    const auto stopped = kvAutomatedTestsErrorOf<Codes::Test::FlowControl_TestsStopped>();
    const std::string logic_error_report =
        "A std::exception occurred while running the test cases\nstd::logic_error\nDesc:bad state";
    // The stopped rows raise the flag as well as throwing. Their box says "Test stopped by user."
    // instead of the outcome's longer report, and nothing is logged, since a stop does not count
    // as a failure. The unknown row throws an int and ends with 49.
    const std::vector<Row> rows{
        {"command line, passed", true, [] {}, "quit 0 FunctionalityTestCommandLine unchecked", ""},
        {"command line, failed", true, [&] { std::rethrow_exception(failed); },
         "quit 38 FunctionalityTestCommandLine unchecked", failed_report},
        {"command line, stopped", true,
         [&] {
             KvAutomatedTestHelper::setStopTests(true);
             std::rethrow_exception(stopped);
         },
         "quit 16 FunctionalityTestCommandLine unchecked", ""},
        {"command line, unknown", true, [] { throw 7; }, "quit 49 FunctionalityTestCommandLine unchecked",
         "An general error occurred while running the test cases."},
        {"dialog, passed", false, [] {}, "box info modal forced Automated tests | All automated tests finished.", ""},
        {"dialog, stopped", false,
         [&] {
             KvAutomatedTestHelper::setStopTests(true);
             std::rethrow_exception(stopped);
         },
         "box info modal forced Automated tests | Test stopped by user.", ""},
        {"dialog, failed", false, [&] { std::rethrow_exception(failed); },
         "box warning modal forced Automated tests | " + failed_report, failed_report},
        {"dialog, std::exception", false, [] { throw std::logic_error("bad state"); },
         "box warning modal forced Error in automated tests (std::exception) | " + logic_error_report,
         logic_error_report},
    };
    for (const auto& row : rows)
    {
        // The stopped rows leave the flag raised. Without this reset the following row could be
        // reported as stopped too.
        KvAutomatedTestHelper::setStopTests(false);
        KV::Util::KvAssertionControl::setAssertMode(AssertionMode::AssertionsEnabled);
        KvAutomatedTestsReports reports;
        KV::Test::KvLogCapture log;
        // Starts with a value other than the expected one, so a suite that was never called fails
        // the check below.
        AssertionMode mode_in_suite = AssertionMode::AssertionsEnabled;
        KvAutomatedTests::runSuite(parameters(row.command_line), [&](const KvAutomatedTests::Parameters&) {
            mode_in_suite = KV::Util::KvAssertionControl::getAssertMode();
            row.suite();
        });
        EXPECT_EQ(mode_in_suite, AssertionMode::ThrowKvErrorViaEH) << row.name;
        EXPECT_EQ(KV::Util::KvAssertionControl::getAssertMode(), AssertionMode::AssertionsEnabled) << row.name;
        // The first wait ends as soon as one report is there. Delivering the rest of the queue
        // afterwards lets a second report show up, which the comparison with a one-element list
        // would catch.
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !reports.reports().empty(); })) << row.name;
        ASSERT_TRUE(KV::Test::deliverPosted()) << row.name;
        EXPECT_EQ(reports.reports(), std::vector<std::string>{row.report}) << row.name;
        // The report in the log (module Test), of a failed run only.
        std::vector<std::string> test_lines;
        // The module tag has 12 characters, so +13 also skips the space behind it, and the length
        // of size minus position minus 14 drops the line's last character. With the tag at 20 in a
        // line of 40, the text starts at 33 and has 6 characters, leaving out the one at 39.
        for (const auto& line : log.lines())
            if (line.find("[      Test]") != std::string::npos)
                test_lines.push_back(line.substr(line.find("[      Test]") + 13, line.size() - line.find("[      Test]") - 14));
        if (row.logged.empty())
            EXPECT_EQ(test_lines, std::vector<std::string>{}) << row.name;
        else
            EXPECT_EQ(test_lines, std::vector<std::string>{row.logged}) << row.name;
    }
}

// One run at a time: a RunTest while a run is active is refused with a log
// line; the run goes on in its own thread, named for it, and reports once.
TEST_F(KvAutomatedTestsTest, ARunTestDuringARunIsRefused)
{
    KvAutomatedTests automated_tests;
    KvAutomatedTestsReports reports;
    KV::Test::KvLogCapture log;
    // Holds the suite open until the test lets it go, so the second RunTest is certain to arrive
    // during the run. The wait in the suite is limited to 30 seconds, so it cannot block for ever.
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> entered{false};
    std::string thread_name;
    ASSERT_TRUE(KvAutomatedTests::launchRun(parameters(true), [&](const KvAutomatedTests::Parameters&) {
        thread_name = Orlisk::Lib::Threading::getThreadName();
        entered = true;
        ASSERT_EQ(released.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }));
    // launchRun() returns while the thread may still be starting, so the test waits for the suite
    // itself to be entered.
    ASSERT_TRUE(KV::Test::waitUntil([&] { return entered.load(); }));
    EXPECT_TRUE(KvAutomatedTests::isRunActive());

    // Goes through the message instead of a second launchRun() call, so the refusal is tested on
    // the path a posted request takes.
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new KvAutomatedTests::MessageRunTest(KV::Messaging::KvMessagePayloadStartTest(parameters(true))));
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil(
        [&] { return log.contains("RunTest refused: an automated test run is still active."); }));
    release.set_value();
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !KvAutomatedTests::isRunActive(); }));
    ASSERT_TRUE(KV::Test::deliverPosted());
    // One entry means that the refused request produced no report. The thread name is read only
    // now, after the run has ended, because the suite writes it without a lock.
    EXPECT_EQ(reports.reports(), std::vector<std::string>{"quit 0 FunctionalityTestCommandLine unchecked"});
    EXPECT_EQ(thread_name, "KvAutomatedTests");
}

// The application ending under a running suite stops the suite and waits
// for its thread, which would otherwise go on driving services that are gone.
TEST_F(KvAutomatedTestsTest, EndingDuringARunStopsTheRunFirst)
{
    // Declared outside the inner block, so it still listens after automated_tests is destroyed and
    // catches the report delivered later.
    KvAutomatedTestsReports reports;
    std::atomic<bool> entered{false};
    {
        // The block exists for its closing brace: destroying this object during the run is the
        // step under test.
        KvAutomatedTests automated_tests;
        ASSERT_TRUE(KvAutomatedTests::launchRun(parameters(false), [&](const KvAutomatedTests::Parameters&) {
            entered = true;
            // A suite's wait: it ends on the stop flag (or, here, after 30 s).
            const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Nothing in the test raises the flag, so leaving this loop before the 30 seconds are
            // over depends on the destructor doing so.
            while (!KvAutomatedTestHelper::isStopTests() && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }));
        ASSERT_TRUE(KV::Test::waitUntil([&] { return entered.load(); }));
    }
    // Checked without waiting: the run has to be over by the time the destructor returns.
    EXPECT_FALSE(KvAutomatedTests::isRunActive());
    EXPECT_TRUE(KvAutomatedTestHelper::isStopTests());
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return !reports.reports().empty(); }));
    // The suite returned without throwing, yet the box says stopped: the raised flag alone is
    // enough for that report.
    EXPECT_EQ(reports.reports(),
              std::vector<std::string>{"box info modal forced Automated tests | Test stopped by user."});
}

// StopTest only raises the stop flag, which the running suite observes.
TEST_F(KvAutomatedTestsTest, StopTestRaisesTheStopFlag)
{
    KvAutomatedTests automated_tests;
    // Makes sure the flag is down beforehand, or the wait below would succeed without the message.
    // No run is active here, so the flag rises even with no suite to observe it.
    ASSERT_FALSE(KvAutomatedTestHelper::isStopTests());
    KV::Messaging::KvMessageHandler::postMessageAsync(new KvAutomatedTests::MessageStopTest());
    EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([] { return KvAutomatedTestHelper::isStopTests(); }));
}
} // namespace
