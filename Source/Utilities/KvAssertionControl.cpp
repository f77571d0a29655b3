/*
 * Carries a failed check from report to reaction. checkFailed() first logs the report and tells
 * the observer; then, unless the mode is AssertionsEnabled, handleAssertion() throws, breaks,
 * calls the user action or returns. The observer and the error handler's two functions are held in
 * atomics, so they can be exchanged while other threads fail checks.
 */
#include "Utilities/KvAssertionControl.h"

#include <JuceHeader.h>

#include "Logging/KvLog.h"
#include "Utilities/DebugBreak.h"
#include "Utilities/KvAssertionException.h"

namespace KV::Util
{
namespace
{
std::atomic<void (*)(const KvSourceLocationInfo&, const std::string&)> s_raise{nullptr};
std::atomic<bool (*)(const std::exception_ptr&)> s_is_raised_error{nullptr};
std::atomic<KvAssertionControl::FailedCheckObserver> s_failed_check_observer{nullptr};
} // namespace

void KvAssertionControl::setFailedCheckObserver(FailedCheckObserver observer) noexcept
{
    s_failed_check_observer.store(observer);
}

void KvAssertionControl::setErrorHandlerLink(ErrorHandlerLink link) noexcept
{
    // Stored before raise, and cleared after it, so a thread that finds raise while the link is
    // being set also finds the function that recognises its error.
    s_is_raised_error.store(link.isRaisedError);
    s_raise.store(link.raise);
}

void KvAssertionControl::clearErrorHandlerLink() noexcept
{
    s_raise.store(nullptr);
    s_is_raised_error.store(nullptr);
}

KvAssertionControl::ErrorHandlerLink KvAssertionControl::getErrorHandlerLink() noexcept
{
    return {s_raise.load(), s_is_raised_error.load()};
}

KvUserActionFunctorStack& KvAssertionControl::userActionStack()
{
    // Built at the first call, so a static object that calls this before its own construction ends
    // is destroyed before the stack.
    static KvUserActionFunctorStack stack;
    return stack;
}

std::string KvAssertionControl::makeReportText(const KvSourceLocationInfo& location, const char* expression)
{
    Orlisk::Lib::Util::StringConcat text;
    text << "\n"
         << "Assertion occurred in : " << location.getText() << "\n"
         << "Assertion mode        : " << KV::Enum::name(getAssertMode()) << "\n"
         << "Expression failed     : " << (expression ? expression : "");
    return text.toString();
}

void KvAssertionControl::logAssertion(const KvSourceLocationInfo& location, const char* expression)
{
    KV_LOG(Error, ErrorHandling, makeReportText(location, expression));
    KV_LOG(Error, ErrorHandling, "Assertion. StackTrace:\n" << juce::SystemStats::getStackBacktrace().toStdString());
    // Loaded once, so the pointer tested is the one called even if another thread replaces it.
    if (const auto observer = s_failed_check_observer.load())
        observer(location, expression);
}

void KvAssertionControl::handleAssertion(KvSourceLocationInfo location, const char* expression)
{
    const AssertionMode mode = getAssertMode();
    KV_LOG(Info, General, "Assert mode set to " << KV::Enum::name(mode));
    switch (mode)
    {
        case AssertionMode::ThrowKvErrorViaEH: throwKvError(std::move(location)); break;
        case AssertionMode::ThrowException: throw KvAssertionException();
        case AssertionMode::DebugBreak: Orlisk::Lib::Util::debugBreak();
        case AssertionMode::UserAction: userActionStack().call(location, expression); break;
        // Unknown and AssertionsDisabled end here: the check has been logged and execution goes on
        // after it.
        default: break;
    }
}

void KvAssertionControl::throwKvError(KvSourceLocationInfo location)
{
    // The failed check's place travels in the text; the location given to raise is this function's
    // own.
    const std::string text = "Assert in " + location.getText();
    if (const auto raise = s_raise.load())
        raise(KV_SOURCE_LOCATION, text);
}

void KvAssertionControl::checkFailed(const KvSourceLocationInfo& location, const char* expression)
{
    logAssertion(location, expression);
    if (getAssertMode() != AssertionMode::AssertionsEnabled)
        handleAssertion(location, expression);
}
} // namespace KV::Util
