/*
 * Turns the exception in flight into an error record and carries out what the catch data's flags
 * ask for. The wrapper template calls handleCurrentException from its catch block, and each typed
 * branch there goes through handleException, which ends in processCatchData. A rethrow leaves that
 * function as a KvRethrowException for the next wrapper on the same thread. On every way out
 * leaveWrapper runs, so the per-thread counter stays in step with the active wrappers.
 */
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

#include <typeinfo>

#include <boost/exception/exception.hpp>

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvRethrowException.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ErrorHandling
{
void KvTryCatchWrapper::leaveWrapper(const KvSourceLocationInfo& location,
                                     const FinallyInvocationData& finally_data) noexcept
{
    // The finally work runs while this thread's records are still registered; they are cleared
    // after it. The counter drops last, so both steps still count this wrapper as active.
    finally_data.invokeIf(FinallyInvocationData::OnExit);
    KvErrorHandler::clearErrors(location, KvErrorHandler::ClearingStrategy::CurrentThread, KvError());
    --m_try_catch_instance_counter;
}

void KvTryCatchWrapper::handleCurrentException(const KvSourceLocationInfo& location,
                                               const CatchFunction& catch_function)
{
    try
    {
        // Valid only inside an active catch block; without one, a bare throw ends the process.
        // Derived types must be caught before their bases: KvRethrowException is also a
        // KvException and a std::exception.
        throw;
    }
    catch (const KvRethrowException& e)
    {
        // The inner wrapper's record is reused. Its SetError flag was cleared, so it is not
        // registered again unless the catch function sets the flag.
        CatchData catch_data = e.getCatchData();
        auto error_data = catch_data.m_error_data;
        handleException(std::exception(), catch_function, location, std::move(catch_data), std::move(error_data));
    }
    catch (const boost::exception& e)
    {
        CatchData catch_data(std::string(typeid(boost::exception).name()), CatchData::SetError);
        handleException(std::exception(), catch_function, location, std::move(catch_data),
                        KvErrorFactory::createErrorData(location, e));
    }
    catch (const KvError& e)
    {
        // No SetError here: setErrorAndThrow registers its record before it throws KvError.
        handleException(e, catch_function, location, CatchData(e, 0), nullptr);
    }
    catch (const KvException& e)
    {
        handleException(e, catch_function, location, CatchData(e, CatchData::SetError), nullptr);
    }
    catch (const Orlisk::Lib::Exception::OrliskException& e)
    {
        handleException(e, catch_function, location, CatchData(e, CatchData::SetError), nullptr);
    }
    catch (const std::exception& e)
    {
        handleException(e, catch_function, location, CatchData(std::exception(), CatchData::SetError), nullptr);
    }
    catch (...)
    {
        handleException(std::exception(), catch_function, location, CatchData(std::exception(), CatchData::SetError),
                        KvErrorFactory::createErrorData(location, "Unknown exception type"));
    }
}

void KvTryCatchWrapper::processCatchData(CatchFunction catch_function, const KvSourceLocationInfo& location,
                                         CatchData catch_data, std::shared_ptr<KvErrorData_Base> error_data)
{
    // The catch function gets the record and may change the flags, which are therefore tested only
    // after it returns.
    catch_data.m_error_data = error_data;
    if (catch_function)
        catch_function(catch_data);

    // The record made for the exception is registered, not one the catch
    // function may have put in its place.
    if (catch_data.isFlagSet(CatchData::SetError))
        KvErrorHandler::setError(error_data);

    if (catch_data.isFlagSet(CatchData::Rethrow))
    {
        catch_data.m_flags &= ~static_cast<std::uint32_t>(CatchData::Rethrow | CatchData::SetError);
        // The count includes this wrapper: 2 means one enclosing wrapper can catch the rethrow, 1
        // means none is left.
        KV_ASSERT(m_try_catch_instance_counter > 1);
        throw KvRethrowException(std::move(catch_data));
    }
}

// The overload follows the type named in the catch clause, not the dynamic type of the exception.
std::shared_ptr<KvErrorData_Base> KvTryCatchWrapper::makeErrorData(const KvSourceLocationInfo& location,
                                                                    const std::exception& exception)
{
    return KvErrorFactory::createErrorData(location, exception);
}

std::shared_ptr<KvErrorData_Base> KvTryCatchWrapper::makeErrorData(
    const KvSourceLocationInfo& location, const Orlisk::Lib::Exception::OrliskException& exception)
{
    return KvErrorFactory::createErrorData(location, exception);
}

std::shared_ptr<KvErrorData_Base> KvTryCatchWrapper::makeErrorData(const KvSourceLocationInfo& location,
                                                                    const KvException& exception)
{
    return KvErrorFactory::createErrorData(location, exception);
}
} // namespace KV::ErrorHandling
