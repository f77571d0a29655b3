#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "Utilities/KvEnumNames.h"
#include "Utilities/KvSourceLocationInfo.h"
#include "Utilities/KvUserActionFunctorStack.h"

namespace KV::Util
{
// The process-wide reaction to failed checks. A failed check is always
// reported to the log; the mode decides what happens next.
class KvAssertionControl
{
public:
#define KV_ASSERTION_MODE_LIST(X)                                                                    \
    X(Unknown, 0) X(AssertionsEnabled, 1) X(AssertionsDisabled, 2) X(ThrowKvErrorViaEH, 3)            \
    X(ThrowException, 4) X(DebugBreak, 5) X(UserAction, 6)
    KV_MEMBER_ENUM_CLASS(AssertionMode, std::int32_t, KV_ASSERTION_MODE_LIST)
#undef KV_ASSERTION_MODE_LIST

    // The error handler sets this link when it starts and clears it when it
    // ends: mode ThrowKvErrorViaEH reaches it only through here.
    struct ErrorHandlerLink
    {
        // Registers the error record of a failed check (code 1, the text) and
        // throws the error handler's exception.
        void (*raise)(const KvSourceLocationInfo& own_location, const std::string& text) = nullptr;
        // Whether a caught exception is the one raise() throws.
        bool (*isRaisedError)(const std::exception_ptr& error) = nullptr;
    };

    // Told of every failed check, on the thread that failed it, before the
    // mode acts, also of one only logged: the test programs fail the test in
    // which a check fails.
    using FailedCheckObserver = void (*)(const KvSourceLocationInfo& location, const char* expression);
    static void setFailedCheckObserver(FailedCheckObserver observer) noexcept;

    static void setErrorHandlerLink(ErrorHandlerLink link) noexcept;
    static void clearErrorHandlerLink() noexcept;
    static ErrorHandlerLink getErrorHandlerLink() noexcept;

    static AssertionMode getAssertMode() noexcept { return m_assert_mode.load(); }
    static void setAssertMode(AssertionMode mode) noexcept { m_assert_mode.store(mode); }

    // Writes the two report entries (location, mode, expression; stack trace)
    // and tells the observer, without acting by the mode: alone, the report
    // of a check where nothing may throw (a destructor).
    static void logAssertion(const KvSourceLocationInfo& location, const char* expression);
    // Acts by the current mode.
    static void handleAssertion(KvSourceLocationInfo location, const char* expression);
    // Raises the error record of a failed check through the error handler and
    // throws; returns when no error handler is running.
    static void throwKvError(KvSourceLocationInfo location);

    // What every check form does once its condition is false.
    static void checkFailed(const KvSourceLocationInfo& location, const char* expression);

    static KvUserActionFunctorStack& userActionStack();

    // The report's first entry, without writing it.
    static std::string makeReportText(const KvSourceLocationInfo& location, const char* expression);

private:
    static inline std::atomic<AssertionMode> m_assert_mode{AssertionMode::AssertionsEnabled};
};
} // namespace KV::Util
