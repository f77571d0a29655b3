/*
 * Checks the order in which KvTryCatchWrapper::tryCatchFinally runs its try, catch and finally
 * callables, what the catch callable is given, and which error records and messages result.
 * WrapperRun writes each step down as text, and a parameterized test compares that text with the
 * expectations of a WrapperCase in both finally modes. Further tests cover rethrowing through
 * nested wrappers, wrapped callables and a cancelled thread. After a run the tests read the
 * wrapper's instance counter or the thread's error count to see that nothing is left behind.
 */
#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <thread>

#include <pthread.h>
#include <unistd.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/ErrorHandler/KvRethrowException.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using namespace KV::ErrorHandling;
using KV::Messaging::KvMessageId;

// std::any reports the exact stored type and takes no account of inheritance: a stored
// std::runtime_error would give "other", not "std::exception".
std::string heldType(const std::any& held)
{
    if (held.type() == typeid(KvError))
        return "KvError";
    if (held.type() == typeid(std::exception))
        return "std::exception";
    if (held.type() == typeid(std::string))
        return "string";
    return held.has_value() ? "other" : "empty";
}

// Runs one wrapped call and writes down, in order, what the wrapper did.
class WrapperRun
{
public:
    // The three callables append to the same vector, so the order of its entries is the order of
    // the calls. The mode is part of the finally text: mode 0 gives "finally0 ...", mode 1 gives
    // "finally1 ...".
    void run(const std::function<void()>& work, FinallyInvocationData::InvocationMode finally_mode)
    {
        KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [&]()
            {
                // Written before the work starts, so the entry is there even when the work throws.
                events.push_back("try");
                work();
            },
            [&](CatchData& catch_data)
            {
                // A thrown int, for example, gives "catch flags=2 code=5 held=std::exception".
                events.push_back("catch flags=" + std::to_string(catch_data.m_flags) + " code=" +
                                 std::to_string(catch_data.m_error_data->getErrorCode()) + " held=" +
                                 heldType(catch_data.m_exception));
            },
            FinallyInvocationData(
                [this, finally_mode]()
                {
                    // The count has to be read in here: once the wrapper has been left it is back
                    // to 0.
                    events.push_back("finally" + std::to_string(finally_mode) + " registered=" +
                                     std::to_string(KvErrorHandler::getErrorCount()));
                },
                finally_mode));
    }

    std::vector<std::string> events;
};

// One way for the try function to end, together with what each step should show. The same case
// serves both finally modes, which differ only in where the finally entry stands and in the count
// it reports.
struct WrapperCase
{
    const char* name;
    // Called once for each of the two runs of a case, so it has to behave the same way every time.
    std::function<void()> work;
    // Records of the thread registered when the try function has ended.
    int registered_after_try;
    // What the catch function sees, if it is called.
    std::vector<std::string> catch_events;
    // Records of the thread registered when the wrapper is about to be left.
    int registered_at_exit;
    // Code of the record the error messages carry; -1 when none are posted.
    int expected_message_code;
};

// Names the case in test output.
void PrintTo(const WrapperCase& value, std::ostream* os)
{
    *os << value.name;
}

class KvTryCatchWrapperTest : public ::testing::TestWithParam<WrapperCase>
{
protected:
    // Declared before the recorder, so it is constructed first and destroyed last; the recorder
    // lives entirely within the messaging environment.
    KV::Test::KvMessagingTestEnvironment m_environment;
    KV::Test::KvErrorMessagesRecorder m_recorder;
};

TEST_P(KvTryCatchWrapperTest, OrderOfEvents)
{
    const auto& param = GetParam();
    // Compared with the value after each run, so the test asks only that the wrapper restores the
    // counter, whatever it was at the start.
    const int counter_before = KvTryCatchWrapper::getInstanceCounter();

    // Mode 0 runs right after the try function, before any handling.
    WrapperRun after_try;
    after_try.run(param.work, FinallyInvocationData::AfterTryBlock);
    // The finally entry comes before the catch entry in this mode. The "Int" case expects "try",
    // "finally0 registered=0", then "catch flags=2 code=5 held=std::exception".
    std::vector<std::string> expected{"try", "finally0 registered=" + std::to_string(param.registered_after_try)};
    expected.insert(expected.end(), param.catch_events.begin(), param.catch_events.end());
    EXPECT_EQ(after_try.events, expected);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u) << "the thread's records are cleared when the wrapper is left";
    EXPECT_EQ(KvTryCatchWrapper::getInstanceCounter(), counter_before);

    // Mode 1 runs after the handling, before the thread's records are cleared.
    WrapperRun on_exit;
    on_exit.run(param.work, FinallyInvocationData::OnExit);
    // Here the finally entry comes last. The "Int" case expects "try", the same catch entry, then
    // "finally1 registered=1", as the record made for the exception is registered by then.
    expected = {"try"};
    expected.insert(expected.end(), param.catch_events.begin(), param.catch_events.end());
    expected.push_back("finally1 registered=" + std::to_string(param.registered_at_exit));
    EXPECT_EQ(on_exit.events, expected);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);
    EXPECT_EQ(KvTryCatchWrapper::getInstanceCounter(), counter_before);

    // A case without messages needs a short wait: the loop is pumped for 20 ms so that an unwanted
    // message could arrive before the recorder is found empty.
    if (param.expected_message_code < 0)
    {
        KV::Test::pumpMessageLoopFor(std::chrono::milliseconds(20));
        EXPECT_EQ(m_recorder.size(), 0u);
        return;
    }
    // Messages arrive through the message loop, so it must be pumped before they can be counted.
    // Two runs with two messages each make 4.
    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&]() { return m_recorder.size() == 4; }));
    const auto seen = m_recorder.seen();
    // Run 0 owns entries 0 and 1, run 1 owns entries 2 and 3; within a run the clearing message
    // follows the occurred message and names the same error id.
    for (std::size_t run = 0; run < 2; ++run)
    {
        const auto& occurred = seen[2 * run];
        const auto& clearing = seen[2 * run + 1];
        EXPECT_EQ(occurred.id, KvMessageId::ErrorOccurred);
        EXPECT_EQ(clearing.id, KvMessageId::ClearingError);
        EXPECT_EQ(occurred.error_id, clearing.error_id);
        EXPECT_EQ(occurred.error_code, param.expected_message_code);
    }
}

// For the standard exception and the int, the wrapper makes the record itself, so 0 are registered
// right after the try function and 1 at exit. A KvError was registered before it was thrown, so
// both counts are 1. The lambda at the end turns the case name into the test's suffix, so names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvTryCatchWrapperTest,
    ::testing::Values(
        WrapperCase{"Return", []() {}, 0, {}, 0, -1},
        WrapperCase{"StdException",
                    []() { throw std::runtime_error("lost text"); },
                    0,
                    {"catch flags=2 code=3 held=std::exception"},
                    1,
                    ErrorCode::Exception::StdException},
        // The KvError's own record was registered where it was raised; the
        // wrapper registers nothing more and hands a new code-0 record to the
        // catch function.
        WrapperCase{"KvError",
                    []() { KvErrorHandler::setErrorAndThrow<ErrorCode::Internal::GeneralError>(KV_SOURCE_LOCATION); },
                    1,
                    {"catch flags=0 code=0 held=KvError"},
                    1,
                    ErrorCode::Internal::GeneralError},
        WrapperCase{"Int",
                    []() { throw 42; },
                    0,
                    {"catch flags=2 code=5 held=std::exception"},
                    1,
                    ErrorCode::Exception::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

// The record of a caught standard exception keeps the exception's own text,
// whatever class derived from std::exception was thrown.
TEST(KvTryCatchWrapperTextTest, RecordKeepsTheWhatTextOfTheCaughtException)
{
    KV::Test::KvMessagingTestEnvironment environment;
    KV::Test::KvErrorMessagesRecorder recorder;
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[] { throw std::runtime_error("disk full"); }, "disk full"},
        {[] { throw std::out_of_range("side index 7"); }, "side index 7"},
        {[] { throw std::invalid_argument("bad sample rate"); }, "bad sample rate"},
    };
    for (const auto& [work, text] : cases)
    {
        // New for every case, so a text left over from the case before cannot satisfy the check
        // when the catch function is not called.
        std::string seen;
        KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION, work,
            [&seen](CatchData& catch_data) { seen = catch_data.m_error_data->getAdditionalText(); },
            defaultFinallyData);
        EXPECT_EQ(seen, text);
    }
}

// The inner wrapper catches std::out_of_range, clears the registered error and asks for a rethrow.
// The outer wrapper must then receive the very same record, not one newly made for the rethrow,
// and still find the held exception in its catch data.
TEST(KvTryCatchWrapperNestingTest, InnerRethrowHandsTheSameRecordToTheOuterWrapper)
{
    KV::Test::KvMessagingTestEnvironment environment;
    std::vector<std::string> events;
    KvErrorData_Base::Ptr inner_record;
    KvErrorData_Base::Ptr outer_record;
    std::any outer_held;
    // Starts at a value other than the expected 0, so the check below fails if the outer catch
    // function never runs.
    std::uint32_t outer_flags = 99;

    KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [&]()
        {
            KvTryCatchWrapper::tryCatchFinally(
                KV_SOURCE_LOCATION, []() { throw std::out_of_range("inner"); },
                [&](CatchData& catch_data)
                {
                    events.push_back("inner catch");
                    inner_record = catch_data.m_error_data;
                    // Clearing here is what lets the outer catch function count 0 registered
                    // records, although the record itself still reaches it through the catch data.
                    catch_data.clearSetError();
                    catch_data.setRethrow();
                },
                FinallyInvocationData([&]() { events.push_back("inner exit"); }, FinallyInvocationData::OnExit));
            // The rethrow leaves the inner wrapper as an exception and so ends this try function;
            // the entry would appear in the list if the inner call returned normally.
            events.push_back("not reached");
        },
        [&](CatchData& catch_data)
        {
            events.push_back("outer catch");
            outer_record = catch_data.m_error_data;
            outer_held = catch_data.m_exception;
            outer_flags = catch_data.m_flags;
            events.push_back("registered " + std::to_string(KvErrorHandler::getErrorCount()));
        },
        FinallyInvocationData([&]() { events.push_back("outer exit"); }, FinallyInvocationData::OnExit));

    EXPECT_EQ(events, (std::vector<std::string>{"inner catch", "inner exit", "outer catch", "registered 0", "outer exit"}));
    ASSERT_TRUE(inner_record);
    EXPECT_EQ(outer_record, inner_record);
    EXPECT_EQ(outer_flags, 0u) << "the outer catch function decides afresh";
    // The outer wrapper hands on the exception caught by the inner one; a held KvRethrowException
    // would give "other" here.
    EXPECT_EQ(heldType(outer_held), "std::exception");
    EXPECT_EQ(KvTryCatchWrapper::getInstanceCounter(), 0);
}

// With no outer wrapper to receive it, the rethrow leaves tryCatchFinally as a KvRethrowException.
// The failed check on the instance counter reports this misuse, and the finally callable and the
// clean-up must run all the same.
TEST(KvTryCatchWrapperNestingTest, RethrowInTheOutermostWrapperIsReportedAndLeavesIt)
{
    KV::Test::KvMessagingTestEnvironment environment;
    KV::Test::KvFailedCheckRecorder checks;
    bool exit_ran = false;
    bool rethrow_left = false;
    try
    {
        // Declared inside the try block, so the failed check is expected only for this call: the
        // object is destroyed during unwinding, before the handler below runs.
        const KV::Test::KvExpectedFailedChecks expected("m_try_catch_instance_counter > 1");
        KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION, []() { throw std::logic_error("outermost"); },
            [](CatchData& catch_data) { catch_data.setRethrow(); },
            FinallyInvocationData([&]() { exit_ran = true; }, FinallyInvocationData::OnExit));
    }
    catch (const KvRethrowException& e)
    {
        rethrow_left = true;
        // The request to rethrow is no longer in the flags when the exception arrives, so whoever
        // takes it starts without a decision.
        EXPECT_EQ(e.getCatchData().m_flags, 0u);
    }
    EXPECT_TRUE(rethrow_left);
    EXPECT_TRUE(exit_ran);
    EXPECT_EQ(checks.count("m_try_catch_instance_counter > 1"), 1);
    EXPECT_EQ(KvTryCatchWrapper::getInstanceCounter(), 0);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);
}

TEST(KvTryCatchWrapperNestingTest, WrappedCallableCatchesAndClears)
{
    KV::Test::KvMessagingTestEnvironment environment;
    int calls = 0;
    auto callable = KvTryCatchWrappedCallable(
        [&calls](int value)
        {
            // Added before the throw, so a total of 3 shows both that the argument arrived and
            // that the body ran once.
            calls += value;
            throw std::runtime_error("button");
        });
    EXPECT_NO_THROW(callable(3));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);
    EXPECT_EQ(KvTryCatchWrapper::getInstanceCounter(), 0);
}
} // namespace

// The framework stops a thread that does not end in time by cancelling it; the
// cancellation unwinds through the wrapper every thread body runs in. Caught
// there, the C library ends the whole process ("exception not rethrown").
TEST(KvTryCatchWrapperCancelTest, ACancelledThreadUnwindsThroughTheWrapperToItsEnd)
{
    // Both threads use these flags without a lock, hence the atomics.
    struct Run
    {
        std::atomic<bool> inside{false};
        std::atomic<bool> caught{false};
    } run;
    pthread_t thread{};
    // A lambda without captures converts to the plain function pointer that pthread_create takes,
    // so the shared state has to come in through the argument.
    const auto body = [](void* arg) -> void*
    {
        auto& state = *static_cast<Run*>(arg);
        KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [&state]
            {
                // Set inside the try function, so the test cancels the thread only once it is
                // really within the wrapper.
                state.inside = true;
                for (;;)
                    ::usleep(1000); // a cancellation point
            },
            [&state](CatchData&) { state.caught = true; }, defaultFinallyData);
        // An ordinary return gives a null result, which the check after the join tells apart from
        // PTHREAD_CANCELED.
        return nullptr;
    };
    ASSERT_EQ(::pthread_create(&thread, nullptr, body, &run), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline keeps a thread that never gets into the wrapper from hanging the test.
    while (!run.inside && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_TRUE(run.inside);
    ASSERT_EQ(::pthread_cancel(thread), 0);
    void* result = nullptr;
    ASSERT_EQ(::pthread_join(thread, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_FALSE(run.caught) << "a cancellation is no error";
}
