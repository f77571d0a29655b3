#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include <boost/exception/exception.hpp>

#include "Exceptions/OrliskException.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Infrastructure/ErrorHandler/KvException.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::ErrorHandling
{
// Makes every error record: the record of a code with its values, or the
// record of a caught exception. A record leaves the factory complete, with
// location, code, public text and a new id; registering it is the caller's.
class KvErrorFactory
{
public:
    KvErrorFactory() = delete;

    // Ids start at 1, only grow and are unique across threads.
    static int getNextErrorId();
    // The last id given out; 0 before the first.
    static int getLastErrorId();

    // The record kind of the code, made from the values in the kind's order.
    template <KvErrorCode_t error_code, class... Ts>
    static KvErrorData_Base::Ptr createErrorData(const KvSourceLocationInfo& location, Ts&&... values)
    {
        using Kind = typename KvErrorKind<error_code>::type;
        return complete(std::make_shared<Kind>(std::forward<Ts>(values)...), location, error_code);
    }

    // Records of caught exceptions, all with the generic internal-error text.
    // A KvError is passed here as its KvException; only its text is kept.
    static KvErrorData_Base::Ptr createErrorData(const KvSourceLocationInfo& location, const KvException& exception);
    // Keeps the exception's own location (where it was thrown).
    static KvErrorData_Base::Ptr createErrorData(const KvSourceLocationInfo& location,
                                                 const Orlisk::Lib::Exception::OrliskException& exception);
    // The value holds a plain std::exception; the what() text is kept as the
    // additional text so the log still tells what happened.
    static KvErrorData_Base::Ptr createErrorData(const KvSourceLocationInfo& location, const std::exception& exception);
    // Boost's verbose diagnostic text.
    static KvErrorData_Base::Ptr createErrorData(const KvSourceLocationInfo& location,
                                                 const boost::exception& exception);
    // An exception of any other type, described by a text.
    static KvErrorData_Base::Ptr createErrorData(const KvSourceLocationInfo& location, const char* text);
    static KvErrorData_Base::Ptr createErrorData(const KvSourceLocationInfo& location);

private:
    // Location, code, public text and id, in this order.
    static KvErrorData_Base::Ptr complete(KvErrorData_Base::Ptr record, const KvSourceLocationInfo& location,
                                          KvErrorCode_t error_code);

    static inline std::mutex m_mutex;
    static inline int m_counter = 0;
};
} // namespace KV::ErrorHandling
