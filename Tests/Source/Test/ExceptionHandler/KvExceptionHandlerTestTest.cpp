#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Components/Lifecycle/KvExceptionHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/Logging/LogDispatcher.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/ThreadPool/KvComponent_ThreadPool.h"
#include "Infrastructure/ThreadPool/KvIThreadPool.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Source/Infrastructure/ThreadPool/KvThreadPoolTestEnvironment.h"
#include "Support/KvLogCapture.h"
#include "Support/KvSanitizers.h"
#include "Support/KvTestSupport.h"
#include "Test/ExceptionHandler/KvExceptionHandlerTest.h"

namespace
{
using KV::Test::KvExceptionHandlerTest;
using ErrorType = KvExceptionHandlerTest::ErrorType;

constexpr const char* kv_xh_folder_variable = "KV_TEST_XH_FOLDER";
constexpr const char* kv_xh_kind_variable = "KV_TEST_XH_KIND";
constexpr const char* kv_xh_thread_variable = "KV_TEST_XH_THREAD";
constexpr const char* kv_xh_main_entered =
    "Entered KvExceptionHandlerTest::handleMessageTestExceptionHandlerMainThread(). Error type:";
constexpr const char* kv_xh_pool_entered =
    "Entered KvExceptionHandlerTest::handleMessageTestExceptionHandlerPoolThread(). Error type:";
constexpr const char* kv_xh_main_leaving = "Leaving KvExceptionHandlerTest::handleMessageTestExceptionHandlerMainThread()";

// The application's messaging and pool, as start-up builds them.
class KvExceptionHandlerTestEnvironment
{
public:
    // With a job on the pool, the teardown waits for the job group's end.
    explicit KvExceptionHandlerTestEnvironment(bool pool_job = false) : m_pool_job(pool_job)
    {
        // Reports that nothing here receives are allowed while the test runs.
        KV::Messaging::KvMessageHandler::setFlags(1);
        m_pool.create();
    }
    ~KvExceptionHandlerTestEnvironment()
    {
        // A job's error is reported before its end reaches the pool's message
        // thread, and the group leaves the pool's list before its end reports
        // are posted: waiting only for the group to be gone let those reports
        // arrive after the flag below was cleared. The group's end report is
        // the last of them.
        if (m_pool_job)
            EXPECT_TRUE(KV::Test::pumpMessageLoopUntil([this] { return m_pool_reports.count(44) == 1; }))
                << "the pool's job did not end";
        EXPECT_TRUE(KV::Test::deliverPosted());
        m_pool.destroy();
        KV::Messaging::KvMessageHandler::setFlags(0);
    }

private:
    KV::Test::KvMessagingTestEnvironment m_messaging;
    KV::Lifecycle::KvComponent_ThreadPool m_pool;
    KV::Test::KvPoolMessagesRecorder m_pool_reports;
    bool m_pool_job;
};

void kvXhPost(bool main_thread, ErrorType type)
{
    if (main_thread)
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvExceptionHandlerTest::MessageMainThread(type));
    else
        KV::Messaging::KvMessageHandler::postMessageAsync(new KvExceptionHandlerTest::MessagePoolThread(type));
}

// Runs only as the child of the fault test: the crash handling as start-up
// installs it, the listener, and the one message asked for. Every log line
// goes straight to standard output, so the parent sees it however the
// process ends.
TEST(KvExceptionHandlerTestTest, DISABLED_ChildProvokes)
{
    const juce::File folder(juce::String(std::getenv(kv_xh_folder_variable)));
    const auto type = static_cast<ErrorType>(std::atoi(std::getenv(kv_xh_kind_variable)));
    const bool main_thread = std::string(std::getenv(kv_xh_thread_variable)) == "main";
    Orlisk::Lib::Logging::installLogDispatcher([](const std::string& line) {
        const std::string text = line + "\n";
        [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, text.data(), text.size());
    });
    KvExceptionHandlerTestEnvironment environment;
    KV::ExceptionHandling::KvExceptionHandler::registerExceptionHandler(folder, folder.getChildFile("run.log"));
    KvExceptionHandlerTest listener;
    kvXhPost(main_thread, type);
    KV::Test::pumpMessageLoopFor(std::chrono::seconds(30));
    ADD_FAILURE() << "the process went on";
}

struct KvXhKind
{
    ErrorType type;
    // The signal that ends the process and reaches the crash handler.
    int signal_number;
    // What the undefined-behaviour sanitizer reports first when it claims
    // the fault, ending the process with an error exit; null when it does not.
    const char* claimed_by;
};

// Every kind and each of the two threads: the child writes its "Entered"
// line and ends by its kind's signal, the crash handler's report written
// (std::terminate, abort, the pure-virtual handler and glibc's refusal of a
// null format all end in abort). The sanitizers claim two kinds first: the
// undefined-behaviour sanitizer reports the division by zero and exits; the
// sanitizers' printf interceptor reads the null format, a SIGSEGV.
TEST(KvExceptionHandlerTestTest, EveryKindEndsTheProcessOnEitherThread)
{
    const char* division_claim = KV::Test::address_sanitizer ? "runtime error: division by zero" : nullptr;
    const KvXhKind kinds[] = {
        {ErrorType::AccessViolation, SIGSEGV, nullptr},
        {ErrorType::DivisionByZero, SIGFPE, division_claim},
        {ErrorType::StdTerminate, SIGABRT, nullptr},
        {ErrorType::StdAbort, SIGABRT, nullptr},
        {ErrorType::PureVirtualFunctionCall, SIGABRT, nullptr},
        {ErrorType::InvalidParameter, KV::Test::sanitized ? SIGSEGV : SIGABRT, nullptr},
        {ErrorType::NewOperatorFault, SIGILL, nullptr},
    };
    ASSERT_EQ(std::size(kinds), KV::Enum::count<ErrorType>());
    const std::string program = KV::Test::testProgramPath();
    for (const auto& kind : kinds)
    {
        for (const bool main_thread : {true, false})
        {
            const std::string kind_name(KV::Enum::name(kind.type));
            const std::string name = kind_name + (main_thread ? " on the message thread" : " in the pool");
            const juce::TemporaryFile temporary;
            const juce::File folder = temporary.getFile();
            ASSERT_TRUE(folder.createDirectory());
            const juce::File output = folder.getChildFile("output.txt");
            // The sanitizers leave the fault signals to the program.
            const std::string options = "handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0";
            const std::string command =
                std::string(kv_xh_folder_variable) + "='" + folder.getFullPathName().toStdString() + "' " +
                kv_xh_kind_variable + "=" + std::to_string(static_cast<int>(kind.type)) + " " +
                kv_xh_thread_variable + "=" + (main_thread ? "main" : "pool") + " ASAN_OPTIONS=" + options +
                " TSAN_OPTIONS=" + options + " exec '" + program +
                "' --gtest_filter=KvExceptionHandlerTestTest.DISABLED_ChildProvokes --gtest_also_run_disabled_tests > '" +
                output.getFullPathName().toStdString() + "' 2>&1";
            const int status = std::system(command.c_str());
            const std::string text = output.loadFileAsString().toStdString();

            const std::string entered = std::string(main_thread ? kv_xh_main_entered : kv_xh_pool_entered) + kind_name;
            EXPECT_NE(text.find(entered + "\n"), std::string::npos) << name << "\n" << text;
            EXPECT_EQ(text.find(kv_xh_main_leaving), std::string::npos) << name;
            const juce::File report = folder.getChildFile(KV::ExceptionHandling::KvExceptionHandler::CrashReportFilename);
            if (kind.claimed_by == nullptr)
            {
                ASSERT_TRUE(WIFSIGNALED(status)) << name << ": status " << status << "\n" << text;
                EXPECT_EQ(WTERMSIG(status), kind.signal_number) << name << "\n" << text;
                const juce::String written = report.loadFileAsString();
                EXPECT_TRUE(written.contains("Crash information") && written.contains("-----   Stack   -----"))
                    << name << ": the crash report";
            }
            else
            {
                EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
                EXPECT_NE(text.find(kind.claimed_by), std::string::npos) << name << "\n" << text;
            }
            folder.deleteRecursively();
        }
    }
}

// A value outside the kinds: the "Entered" line ends with an empty name, the
// fault generator's exception becomes a reported error of a standard
// exception, and the process goes on (no "Leaving" line on the message thread).
TEST(KvExceptionHandlerTestTest, AValueOutsideTheKindsIsReportedAndTheProcessGoesOn)
{
    for (const bool main_thread : {true, false})
    {
        const std::string name = main_thread ? "message thread" : "pool";
        const std::string entered_text = main_thread ? kv_xh_main_entered : kv_xh_pool_entered;
        KvExceptionHandlerTestEnvironment environment(!main_thread);
        KV::Test::KvErrorMessagesRecorder errors;
        KvExceptionHandlerTest listener;
        KV::Test::KvLogCapture log;
        kvXhPost(main_thread, static_cast<ErrorType>(7));
        ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&] { return errors.reportedErrors() == 1; })) << name;
        const auto seen = errors.seen().front();
        EXPECT_EQ(seen.error_code, KV::ErrorHandling::ErrorCode::Exception::StdException) << name;
        EXPECT_EQ(seen.additional_text, "bad_function_call") << name;
        int entered = 0;
        for (const auto& line : log.lines())
        {
            const auto at = line.find(entered_text);
            if (at == std::string::npos)
                continue;
            ++entered;
            EXPECT_EQ(line.substr(at), entered_text + "\n") << name << ": nothing after the colon";
        }
        EXPECT_EQ(entered, 1) << name;
        EXPECT_FALSE(log.contains(kv_xh_main_leaving)) << name;
    }
}
} // namespace
