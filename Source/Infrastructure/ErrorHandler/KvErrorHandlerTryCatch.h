#pragma once

#include <any>
#include <cxxabi.h>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Exceptions/OrliskException.h"
#include "Infrastructure/ErrorHandler/CatchData.h"
#include "Infrastructure/ErrorHandler/FinallyInvocationData.h"
#include "Infrastructure/ErrorHandler/KvException.h"
#include "Infrastructure/ErrorHandler/KvITryCatch.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::ErrorHandling
{
using CatchFunction = std::function<void(CatchData&)>;

// For callers without catch or finally work of their own.
inline const CatchFunction defaultCatchFunction = [](CatchData&) {};
inline const FinallyInvocationData defaultFinallyData{[]() {}, FinallyInvocationData::AfterTryBlock};

// Runs work, catches every exception that leaves it, turns it into an error
// record and hands both to the caller's catch function; the catch data's
// flags then decide whether the record is registered with the error handler
// and whether the exception goes on to the enclosing wrapper. When the
// wrapper is left, by any way, the calling thread's registered records are
// cleared.
class KvTryCatchWrapper
{
public:
    template <class TryFunction, class... Args>
    static void tryCatchFinally(KvSourceLocationInfo location, TryFunction try_function, CatchFunction catch_function,
                                const FinallyInvocationData& finally_data, Args&&... args)
    {
        ++m_try_catch_instance_counter;
        auto exit_action = Orlisk::Lib::Util::finally([&location, &finally_data]() { leaveWrapper(location, finally_data); });

        try
        {
            try
            {
                std::invoke(try_function, std::forward<Args>(args)...);
            }
            catch (...)
            {
                invokeFinally(finally_data, FinallyInvocationData::AfterTryBlock);
                throw;
            }
            invokeFinally(finally_data, FinallyInvocationData::AfterTryBlock);
        }
        catch (abi::__forced_unwind&)
        {
            // A thread being cancelled (the framework kills a thread that
            // does not stop in time) must unwind to its end: swallowed, the
            // C library aborts the whole process.
            throw;
        }
        catch (...)
        {
            handleCurrentException(location, catch_function);
        }
    }

    // Runs an object that carries all three parts.
    static void tryCatchFinally(KvSourceLocationInfo location, KvITryCatch& operation)
    {
        tryCatchFinally(
            std::move(location), [&operation]() { operation.tryFunction(); },
            [&operation](CatchData& catch_data) { operation.catchFunction(catch_data); }, operation.getFinallyData());
    }

    // Makes the record of the exception when none is given, calls the catch
    // function, registers the record (flag SetError) and passes the exception
    // on (flag Rethrow).
    // By reference: a copy would cut a derived exception down to its base and
    // lose its what() text.
    template <class TException>
    static void handleException(const TException& exception, CatchFunction catch_function,
                                const KvSourceLocationInfo& location, CatchData catch_data,
                                std::shared_ptr<KvErrorData_Base> error_data)
    {
        if (!error_data)
            error_data = makeErrorData(location, exception);
        processCatchData(std::move(catch_function), location, std::move(catch_data), std::move(error_data));
    }

    // Wrappers active on the calling thread, the current one included.
    static int getInstanceCounter() noexcept { return m_try_catch_instance_counter; }

private:
    // Finally functions must not throw: one that does ends the process.
    static void invokeFinally(const FinallyInvocationData& finally_data, std::int32_t mode) noexcept
    {
        finally_data.invokeIf(mode);
    }

    static void leaveWrapper(const KvSourceLocationInfo& location, const FinallyInvocationData& finally_data) noexcept;
    // Sorts the exception in flight into the wrapper's handlers, in their order.
    static void handleCurrentException(const KvSourceLocationInfo& location, const CatchFunction& catch_function);
    static void processCatchData(CatchFunction catch_function, const KvSourceLocationInfo& location,
                                 CatchData catch_data, std::shared_ptr<KvErrorData_Base> error_data);

    static std::shared_ptr<KvErrorData_Base> makeErrorData(const KvSourceLocationInfo& location,
                                                           const std::exception& exception);
    static std::shared_ptr<KvErrorData_Base> makeErrorData(const KvSourceLocationInfo& location,
                                                           const Orlisk::Lib::Exception::OrliskException& exception);
    static std::shared_ptr<KvErrorData_Base> makeErrorData(const KvSourceLocationInfo& location,
                                                           const KvException& exception);

    static inline thread_local int m_try_catch_instance_counter = 0;
};

// Wraps a callable (a button or menu callback) so that every call runs
// through the try/catch wrapper with the default catch and finally work.
template <class F>
auto KvTryCatchWrappedCallable(F function)
{
    KvSourceLocationInfo location(__FILE__, __LINE__, __PRETTY_FUNCTION__);
    return [function = std::move(function), location = std::move(location)](auto&&... args) mutable
    {
        KvTryCatchWrapper::tryCatchFinally(location, function, defaultCatchFunction, defaultFinallyData,
                                           std::forward<decltype(args)>(args)...);
    };
}
} // namespace KV::ErrorHandling
