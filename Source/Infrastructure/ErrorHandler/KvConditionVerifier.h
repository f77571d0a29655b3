#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

#include "Infrastructure/ErrorHandler/KvCheckAction.h"
#include "Infrastructure/ErrorHandler/KvConditionVerifierBase.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ErrorHandling
{
// Checks one condition at one source location; when it is false, registers
// the error record of the code with the error handler and, with
// SetErrorAndThrow, throws KvError so the caller's wrapper ends the operation:
//
//   KvConditionVerifier<ErrorCode::File::Open>(CheckAction::SetErrorAndThrow, KV_SOURCE_LOCATION,
//                                              file.existsAsFile(), file_name);
//
// The record is made first, so a passing check draws an error id as well.
template <KvErrorCode_t error_code>
class KvConditionVerifier : public KvConditionVerifierBase
{
public:
    template <class... TErrorDataTypes>
    KvConditionVerifier(CheckAction action, KvSourceLocationInfo location, bool condition,
                        TErrorDataTypes&&... values)
        : m_error_data(KvErrorFactory::createErrorData<error_code>(location, std::forward<TErrorDataTypes>(values)...))
    {
        switch (action)
        {
        case CheckAction::SetErrorAndThrow:
            if (!verify(location, condition))
                throwError();
            break;
        case CheckAction::SetError:
            verify(location, condition);
            break;
        default:
            KV_ASSERT(!"Unknown CheckAction value");
            break;
        }
    }

    // The prepared verifier: makes the record (without a location) and checks
    // nothing. Call verify() and, when it returned false, throwError().
    template <class... TErrorDataTypes>
        requires(sizeof...(TErrorDataTypes) == 0 ||
                 !std::is_same_v<std::remove_cvref_t<std::tuple_element_t<0, std::tuple<TErrorDataTypes...>>>,
                                 CheckAction>)
    explicit KvConditionVerifier(TErrorDataTypes&&... values)
        : m_error_data(KvErrorFactory::createErrorData<error_code>(KvSourceLocationInfo("", 0, ""),
                                                                   std::forward<TErrorDataTypes>(values)...))
    {
    }

    // Applies the test hook, stores the location and registers the record when
    // the (possibly overridden) condition is false. Returns that condition.
    bool verify(KvSourceLocationInfo location, bool condition)
    {
        if (isTestHookActive() && !checkTestErrors(error_code, location, condition))
            condition = false;
        m_error_data->setLocation(location);
        verifyData();
        if (condition)
            return true;
        registerError(m_error_data);
        return false;
    }

    // Registers the record and throws KvError carrying it; returns when the
    // error handler is not running or the record has no location.
    void throwError()
    {
        if (!verifyData())
            return;
        registerError(m_error_data);
        KvErrorHandler::setErrorAndThrow(m_error_data);
    }

    // True when the record carries a source location.
    bool verifyData() const
    {
        const KvSourceLocationInfo location = m_error_data->getLocation();
        const bool location_set = !location.isEmpty();
        KV_ASSERT(location_set && "Source location may not be empty.");
        return location_set;
    }

    // Hands the record to the error handler unless it is registered already.
    static void registerError(const KvErrorData_Base::Ptr& error_data)
    {
        if (!KvErrorHandler::getErrorData(false, error_data->getId()))
            KvErrorHandler::addError(error_data);
    }

    const KvErrorData_Base::Ptr& getErrorData() const noexcept { return m_error_data; }

    KvErrorData_Base::Ptr m_error_data;
};
} // namespace KV::ErrorHandling
