/*
 * Runs an action with a throwing assertion mode in force and sorts the outcome by the exception
 * that comes out, asking the error handler's link to recognise its own error because that type is
 * not known here.
 */
#include "Utilities/KvAssertUtils.h"

#include <cstdio>

#include "Utilities/DebugBreak.h"

namespace KV::Util
{
namespace
{
[[noreturn]] void stop(const char* why)
{
    std::fprintf(stderr, "expectAssertion: %s\n", why);
    Orlisk::Lib::Util::debugBreak();
}
} // namespace

bool expectAssertion(KvAssertionControl::AssertionMode mode, const std::function<void()>& action)
{
    using Mode = KvAssertionControl::AssertionMode;
    if (mode != Mode::ThrowKvErrorViaEH && mode != Mode::ThrowException)
        stop("mode must be ThrowKvErrorViaEH or ThrowException");

    KvTemporaryAssertionModeChanger changer(mode);
    try
    {
        action();
        // Also reached when a check failed in mode ThrowKvErrorViaEH while no link was set,
        // because throwKvError() then returns.
        return false;
    }
    catch (const KvAssertionException&)
    {
        if (mode != Mode::ThrowException)
            stop("KvAssertionException in mode ThrowKvErrorViaEH");
        return true;
    }
    catch (...)
    {
        const auto is_raised_error = KvAssertionControl::getErrorHandlerLink().isRaisedError;
        // Without a link nothing can be recognised, so the exception passes on unchanged.
        if (!is_raised_error || !is_raised_error(std::current_exception()))
            throw;
        if (mode != Mode::ThrowKvErrorViaEH)
            stop("error handler's error in mode ThrowException");
        return true;
    }
}
} // namespace KV::Util
