/*
 * Checks which messages receivers get when error records are registered and cleared, and on which
 * thread. Normally the test has to pump the message loop before ErrorOccurred and ClearingError
 * arrive; when the application is shutting down or the loop was asked to quit, they come directly
 * on the calling thread. The try-catch wrapper turns an exception into a record and clears the
 * calling thread's records at the end. Other tests cover records that no handler takes, use before
 * initialisation and the assertion mode that throws through the handler.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvFailedChecks.h"

namespace
{
using namespace KV::ErrorHandling;
using namespace std::chrono_literals;
using KV::Messaging::KvMessageId;

// Reached only when the worker hangs, so it is generous and does not slow a passing run.
constexpr auto wait_limit = 10s;

class KvErrorHandlerNotificationTest : public ::testing::Test
{
protected:
    KV::Test::KvMessagingTestEnvironment m_environment;
};

TEST_F(KvErrorHandlerNotificationTest, RegisteredAndClearedRecordsReachReceiversOnTheMessageThread)
{
    // Created before the first registration, so that ErrorOccurred already has a receiver.
    KV::Test::KvErrorMessagesRecorder recorder;
    const auto record = KvErrorHandler::setError<ErrorCode::Internal::LogicError>(KV_SOURCE_LOCATION);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 1u);
    EXPECT_EQ(KvErrorHandler::getErrorData(false, -1), record);
    EXPECT_EQ(KvErrorHandler::getErrorDataByCode(false, ErrorCode::Internal::LogicError), record);

    // Removing through getErrorData posts ClearingError; a later clearError
    // of the same record removes nothing and posts nothing.
    EXPECT_EQ(KvErrorHandler::getErrorData(true, record->getId()), record);
    KvErrorHandler::clearError(record);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);

    ASSERT_TRUE(KV::Test::pumpMessageLoopUntil([&]() { return recorder.size() >= 2; }));
    // The wait above ends at two messages; pumping a little longer lets an unwanted third one
    // arrive before the exact count is checked.
    KV::Test::pumpMessageLoopFor(20ms);
    const auto seen = recorder.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, KvMessageId::ErrorOccurred);
    EXPECT_EQ(seen[1].id, KvMessageId::ClearingError);
    EXPECT_EQ(seen[1].error_id, record->getId());
    // The test body pumps the loop itself, so its own thread is the message thread.
    EXPECT_EQ(seen[1].thread, std::this_thread::get_id());
}

TEST_F(KvErrorHandlerNotificationTest, RecordWithoutPostNotificationsIsRegisteredSilently)
{
    KV::Test::KvErrorMessagesRecorder recorder;
    auto record = KvErrorFactory::createErrorData<ErrorCode::Internal::GeneralError>(KV_SOURCE_LOCATION);
    // Only this one bit is cleared and the other flags stay as created. It has to happen before
    // addError, which would otherwise announce the record.
    record->getFlags() &= ~static_cast<std::uint32_t>(KvErrorData_Base::PostNotifications);
    KvErrorHandler::addError(record);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 1u);
    KvErrorHandler::clearError(record);
    // The absence of a message can't be waited for, so the loop is pumped for a fixed time before
    // the count is read.
    KV::Test::pumpMessageLoopFor(30ms);
    EXPECT_EQ(recorder.size(), 0u);
}

// With the message loop no longer running, both messages are delivered on the
// thread that registers and clears; a receiver answering ClearingError with
// clearError (as the application's error listener does) must not deadlock.
TEST_F(KvErrorHandlerNotificationTest, LoopStoppedDeliversOnTheCallerWithoutDeadlock)
{
    // The argument selects the answering behaviour, so clearError is called again from inside the
    // delivery of ClearingError.
    KV::Test::KvErrorMessagesRecorder recorder(true);
    KV::Main::KvApplicationState::setShuttingDown(true);
    // A thread of its own lets the test thread watch the time, and its id differs from the message
    // thread's, which makes the delivery checks below meaningful.
    auto worker = std::async(std::launch::async,
                             []()
                             {
                                 // The exception becomes a record in the catch step and is cleared
                                 // in the final step, so one call produces both messages.
                                 KvTryCatchWrapper::tryCatchFinally(
                                     KV_SOURCE_LOCATION, []() { throw std::runtime_error("while quitting"); },
                                     defaultCatchFunction, defaultFinallyData);
                                 return std::this_thread::get_id();
                             });
    const auto status = worker.wait_for(wait_limit);
    // Reset before the assertion, because a failing ASSERT leaves the test at once and the flag
    // would stay set for later tests.
    KV::Main::KvApplicationState::setShuttingDown(false);
    ASSERT_EQ(status, std::future_status::ready) << "ClearingError deadlocked the error handler";
    const auto worker_thread = worker.get();

    const auto seen = recorder.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].id, KvMessageId::ErrorOccurred);
    EXPECT_EQ(seen[1].id, KvMessageId::ClearingError);
    EXPECT_EQ(seen[0].thread, worker_thread);
    EXPECT_EQ(seen[1].thread, worker_thread);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);
}

TEST(KvErrorHandlerQuitTest, LoopAskedToQuitDeliversOnTheCallerWithoutDeadlock)
{
    // The block runs in a child process, so stopping the dispatch loop does not affect the other
    // tests. Expectations made there would not reach the parent, so the result is folded into the
    // exit code.
    EXPECT_EXIT(
        {
            KV::Test::KvMessagingTestEnvironment environment;
            KV::Test::KvErrorMessagesRecorder recorder(true);
            juce::MessageManager::getInstance()->stopDispatchLoop();
            KvTryCatchWrapper::tryCatchFinally(
                KV_SOURCE_LOCATION, []() { throw 7; }, defaultCatchFunction, defaultFinallyData);
            const auto seen = recorder.seen();
            const bool ok = seen.size() == 2 && seen[0].id == KvMessageId::ErrorOccurred &&
                            seen[1].id == KvMessageId::ClearingError && KvErrorHandler::getErrorCount() == 0;
            // Ends without the program's teardown: the framework, set up
            // before the test, is never shut down in this child, and its
            // singletons would fail their checks as the statics go.
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(KvErrorHandlerNotificationTest, WrapperClearsOnlyTheCallingThreadsRecords)
{
    // Waiting for the result makes sure that the other thread's record is registered before the
    // wrapper runs.
    const auto other_record = std::async(std::launch::async,
                                         []() { return KvErrorHandler::setError<ErrorCode::Internal::GeneralError>(KV_SOURCE_LOCATION); })
                                  .get();
    // Nothing is thrown here; the final step alone removes the record that the body registered on
    // this thread.
    KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION, []() { KvErrorHandler::setError<ErrorCode::Internal::LogicError>(KV_SOURCE_LOCATION); },
        defaultCatchFunction, defaultFinallyData);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 1u);
    EXPECT_EQ(KvErrorHandler::getErrorData(false, -1), other_record);

    // The strategy All ignores which thread registered a record, so the other thread's record goes
    // as well.
    KvErrorHandler::clearErrors(KV_SOURCE_LOCATION, KvErrorHandler::ClearingStrategy::All, KvError());
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);
}

TEST_F(KvErrorHandlerNotificationTest, LonelyKvErrorIsReportedWhenClearingAll)
{
    KV::Test::KvFailedCheckRecorder checks;
    // Created but never registered, so the exception below carries a record that the handler does
    // not hold.
    const auto unregistered = KvErrorFactory::createErrorData<ErrorCode::Internal::GeneralError>(KV_SOURCE_LOCATION);
    KvErrorHandler::setError<ErrorCode::Internal::LogicError>(KV_SOURCE_LOCATION);
    {
        const KV::Test::KvExpectedFailedChecks expected("Lonely KvError exception.");
        KvErrorHandler::clearErrors(KV_SOURCE_LOCATION, KvErrorHandler::ClearingStrategy::All,
                                    KvError(std::string(), unregistered));
    }
    EXPECT_EQ(checks.count("Lonely KvError exception."), 1);
    // The report does not stop the clearing: the registered LogicError record is gone too.
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);
}

TEST_F(KvErrorHandlerNotificationTest, UnhandledRecordGoesToTheFunctorWhenNoHandlerTakesIt)
{
    KV::ErrorHandling::KvErrorData_Base::Ptr unhandled;
    // Starting the handler anew leaves it with nothing that takes the record, so the record falls
    // through to the functor.
    KvErrorHandler::deinitialize();
    KvErrorHandler::initialize();
    KvErrorHandler::setUnhandledExceptionHandlerFunctor([&unhandled](KvErrorData_Base::Ptr record) { unhandled = record; });
    const auto record = KvErrorFactory::createErrorData(KV_SOURCE_LOCATION, "Unknown exception type");
    KvErrorHandler::setError(record);
    // Removed before the end of the test, because the functor holds a reference to a local
    // variable.
    KvErrorHandler::setUnhandledExceptionHandlerFunctor({});
    EXPECT_EQ(unhandled, record);
    // Passing the record to the functor does not take it out of the handler.
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 1u);
}

TEST(KvErrorHandlerDeathTest, UnhandledRecordWithoutFunctorEndsTheProcess)
{
    // The empty pattern matches whatever the child prints, so only the abnormal end of the process
    // counts.
    EXPECT_DEATH(
        {
            KV::Test::KvMessagingTestEnvironment environment;
            KvErrorHandler::deinitialize();
            KvErrorHandler::initialize();
            KvErrorHandler::setError(KvErrorFactory::createErrorData(KV_SOURCE_LOCATION, "Unknown exception type"));
        },
        "");
}

TEST(KvErrorHandlerLifecycleTest, BeforeStartNothingIsRegisteredOrThrown)
{
    ASSERT_FALSE(KvErrorHandler::isInitialized());
    // Despite its name the call returns normally here, so code after it must not rely on an
    // exception before the handler is initialised.
    EXPECT_NO_THROW(KvErrorHandler::setErrorAndThrow<ErrorCode::Internal::GeneralError>(KV_SOURCE_LOCATION));
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);
}

// Mode ThrowKvErrorViaEH: a failed check registers a code-1 record with the
// check's location and throws KvError carrying it.
TEST_F(KvErrorHandlerNotificationTest, AssertionModeThrowViaErrorHandlerRaisesAnAssertRecord)
{
    KV::Util::KvTemporaryAssertionModeChanger mode(KV::Util::KvAssertionControl::AssertionMode::ThrowKvErrorViaEH);
    KvErrorData_Base::Ptr carried;
    int line = 0;
    try
    {
        const KV::Test::KvExpectedFailedChecks expected("1 + 1 == 3");
        // Must stay directly above the assertion: the expected text contains the assertion's own
        // line, computed here as the next one.
        line = __LINE__ + 1;
        KV_ASSERT(1 + 1 == 3);
    }
    catch (const KvError& error)
    {
        carried = error.getErrorData();
    }
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->getErrorCode(), ErrorCode::Exception::Assert);
    EXPECT_EQ(KvErrorHandler::getErrorData(false, carried->getId()), carried);
    // The text names the source file without its folders, followed by a colon and the line.
    EXPECT_NE(carried->getValuesText().find("Assert in KvErrorHandlerNotificationTest.cpp:" + std::to_string(line)),
              std::string::npos)
        << carried->getValuesText();
    // No wrapper surrounds this test, so the record has to be cleared by hand.
    KvErrorHandler::clearError(carried);
}
} // namespace
