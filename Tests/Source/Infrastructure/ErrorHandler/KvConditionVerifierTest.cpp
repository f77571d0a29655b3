/*
 * Checks how a condition verifier turns a failed condition into an error record and, depending on
 * the action, an exception. A temporary does all of it in its constructor, while a prepared
 * verifier splits the work into verify, which registers the record, and throwError, which throws
 * it. The outcome is read back from the error handler's count and stored record. The test hook is
 * set through static functions and outlasts a verifier, so it has to be switched off after use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Source/Infrastructure/ErrorHandler/KvErrorMessagesRecorder.h"
#include "Source/Infrastructure/Messaging/KvMessagingTestEnvironment.h"
#include "Support/KvBoundedThread.h"
#include "Support/KvFailedChecks.h"

namespace
{
using namespace KV::ErrorHandling;

class KvConditionVerifierTest : public ::testing::Test
{
protected:
    ~KvConditionVerifierTest() override
    {
        // This runs before the environment member is destroyed, so the error handler still exists
        // for the clearing. The hook goes first because its functor may refer to locals of the
        // finished test body.
        KvConditionVerifierBase::setTestErrors(false, {});
        KvErrorHandler::clearErrors(KV_SOURCE_LOCATION, KvErrorHandler::ClearingStrategy::All, KvError());
    }

    KV::Test::KvMessagingTestEnvironment m_environment;
};

TEST_F(KvConditionVerifierTest, PassingCheckDrawsAnIdButRegistersNothing)
{
    const int before = KvErrorFactory::getLastErrorId();
    EXPECT_NO_THROW(KvConditionVerifier<ErrorCode::File::Open>(CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION, true,
                                                               std::string("a.wav")));
    // The id is used up even when the check passes, so the ids of registered errors can have gaps.
    EXPECT_EQ(KvErrorFactory::getLastErrorId(), before + 1);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);
}

TEST_F(KvConditionVerifierTest, FailingCheckRegistersOnceAndThrowsTheSameRecord)
{
    KvErrorData_Base::Ptr thrown;
    try
    {
        KvConditionVerifier<ErrorCode::File::Open>(CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION, false,
                                                   std::string("a.wav"));
    }
    catch (const KvError& error)
    {
        thrown = error.getErrorData();
        EXPECT_EQ(error.getErrorCode(), ErrorCode::File::Open);
    }
    // The pointer stays empty if nothing was thrown, so a missing exception is noticed here.
    ASSERT_TRUE(thrown);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 1u);
    // Passing false reads the record without removing it. Comparing pointers shows that the
    // exception carries the registered record itself and not an equal one.
    EXPECT_EQ(KvErrorHandler::getErrorData(false, -1), thrown);

    // SetError registers and returns.
    KvConditionVerifier<ErrorCode::Preset::FileLoadPresetFailed>(CheckAction::SetError, KV_SOURCE_LOCATION, false);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 2u);
}

TEST_F(KvConditionVerifierTest, PreparedVerifierKeepsTextWrittenBeforeThrowing)
{
    KvConditionVerifier<ErrorCode::File::Open> verifier{std::string("b.wav")};
    EXPECT_FALSE(verifier.verify(KV_SOURCE_LOCATION, false));
    ASSERT_EQ(KvErrorHandler::getErrorCount(), 1u) << "verify registers a failed check";
    // The exception and the handler share this record, so text added after registration still
    // shows up in both.
    verifier.m_error_data->setAdditionalText("more");
    KvErrorData_Base::Ptr thrown;
    try
    {
        verifier.throwError();
    }
    catch (const KvError& error)
    {
        thrown = error.getErrorData();
    }
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown, KvErrorHandler::getErrorData(false, -1));
    EXPECT_EQ(thrown->getAdditionalText(), "more");
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 1u) << "throwError does not register the record twice";
}

// One row of the hook table: the hook's settings and the plain condition, followed by the expected
// verdict and how often the functor is asked.
struct HookCase
{
    const char* name;
    bool hook_on;
    bool install_functor;
    bool functor_answer;
    bool condition;
    bool expect_verified;
    int expected_functor_calls;
};

// Names the case in test output.
void PrintTo(const HookCase& value, std::ostream* os)
{
    *os << value.name;
}

class KvConditionVerifierHookTest : public KvConditionVerifierTest, public ::testing::WithParamInterface<HookCase>
{
};

TEST_P(KvConditionVerifierHookTest, HookCanOnlyMakeChecksFail)
{
    const auto& param = GetParam();
    // Counts the calls, so that a row can also prove that the functor was not asked.
    std::atomic<int> calls{0};
    int seen_code = 0;
    // Stays empty for the row that switches the hook on without a functor.
    KvConditionVerifierBase::TestErrorsFunctor functor;
    if (param.install_functor)
        functor = [&](int error_code, KvSourceLocationInfo, bool)
        {
            ++calls;
            seen_code = error_code;
            return param.functor_answer;
        };
    KvConditionVerifierBase::setTestErrors(param.hook_on, functor);

    KvConditionVerifier<ErrorCode::File::Open> verifier{std::string("c.wav")};
    EXPECT_EQ(verifier.verify(KV_SOURCE_LOCATION, param.condition), param.expect_verified);
    EXPECT_EQ(calls.load(), param.expected_functor_calls);
    if (param.expected_functor_calls > 0)
    {
        EXPECT_EQ(seen_code, ErrorCode::File::Open);
    }
    // A check failed only by the functor registers a record just like one whose condition was
    // false.
    EXPECT_EQ(KvErrorHandler::getErrorCount(), param.expect_verified ? 0u : 1u);
}

// With hook and functor in place the verdict is the condition and the answer combined: true with
// false fails, and false with true fails too. The second row still expects one call, so the
// functor is asked even when the condition has already failed.
INSTANTIATE_TEST_SUITE_P(Cases, KvConditionVerifierHookTest,
                         ::testing::Values(HookCase{"FunctorFailsAPassingCheck", true, true, false, true, false, 1},
                                           HookCase{"FunctorCannotPassAFailingCheck", true, true, true, false, false, 1},
                                           HookCase{"HookOffNeverAsksTheFunctor", false, true, false, true, true, 0},
                                           HookCase{"HookOnWithoutFunctorChangesNothing", true, false, false, true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvConditionVerifierTest, CheckTestErrorsWithoutFunctorAnswersByTheSwitch)
{
    KvConditionVerifierBase::setTestErrors(true, {});
    // Asked directly, the switch alone answers false even for a true condition. The last row of
    // the table shows that verify still passes in that setting, so verify treats a missing functor
    // separately.
    EXPECT_FALSE(KvConditionVerifierBase::checkTestErrors(53, KV_SOURCE_LOCATION, true));
    KvConditionVerifierBase::setTestErrors(false, {});
    EXPECT_TRUE(KvConditionVerifierBase::checkTestErrors(53, KV_SOURCE_LOCATION, true));
}

TEST_F(KvConditionVerifierTest, UnknownActionAndEmptyLocationAreReported)
{
    KV::Test::KvFailedCheckRecorder checks;
    {
        const KV::Test::KvExpectedFailedChecks expected("Unknown CheckAction value");
        // The value 2 is cast in to reach the branch for unknown actions; the failure is reported
        // but no record is registered.
        KvConditionVerifier<ErrorCode::Internal::GeneralError>(static_cast<CheckAction>(2), KV_SOURCE_LOCATION, false);
    }
    EXPECT_EQ(checks.count("Unknown CheckAction value"), 1);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 0u);

    // An empty location: reported by verify and by throwError; registered, not thrown.
    const KV::Test::KvExpectedFailedChecks expected("Source location may not be empty.");
    EXPECT_NO_THROW(KvConditionVerifier<ErrorCode::Internal::GeneralError>(CheckAction::SetErrorAndThrow,
                                                                          KvSourceLocationInfo("", 0, ""), false));
    // One report comes from verify and one from throwError, which then returns without throwing.
    EXPECT_EQ(checks.count("Source location may not be empty."), 2);
    EXPECT_EQ(KvErrorHandler::getErrorCount(), 1u);
}

TEST(KvConditionVerifierLifecycleTest, FailedCheckWithoutErrorHandlerReturnsNormally)
{
    // The test only means something without a running handler, so no earlier test may leave one
    // initialised.
    ASSERT_FALSE(KvErrorHandler::isInitialized());
    EXPECT_NO_THROW(KvConditionVerifier<ErrorCode::Internal::GeneralError>(CheckAction::SetErrorAndThrow,
                                                                          KV_SOURCE_LOCATION, false));
}
} // namespace

namespace
{
// The hook's functor runs without the hook's lock: it may change the hook
// itself (or run checks of its own) without deadlocking.
TEST(KvConditionVerifierHook, FunctorMayChangeTheHookFromInside)
{
    using namespace KV::ErrorHandling;
    KV::Test::KvMessagingTestEnvironment environment;
    std::atomic<int> calls{0};
    bool returned = false;
    {
        // The check runs under a time limit, so a deadlock shows up as a failed expectation after
        // 30 seconds instead of hanging the whole run.
        KV::Test::KvBoundedThread check([&] {
            KvConditionVerifierBase::setTestErrors(true, [&calls](int, KvSourceLocationInfo, bool condition) {
                // Counting comes before the hook is replaced, because the replacement may drop the
                // stored functor together with its captured reference.
                ++calls;
                KvConditionVerifierBase::setTestErrors(false, {});
                return condition;
            });
            KvConditionVerifier<ErrorCode::File::Open>(CheckAction::SetError, KV_SOURCE_LOCATION, true,
                                                       std::string("a.wav"));
        });
        returned = check.waitFor(std::chrono::seconds(30));
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(calls.load(), 1);
    // Needed in case the functor never ran, since the hook would then keep a reference to the
    // local counter.
    KvConditionVerifierBase::setTestErrors(false, {});
}
} // namespace
