#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ErrorHandler/KvErrorFactory.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler_ExceptionHandlerBase.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::Messaging
{
class KvMessageBase;
}

namespace KV::ErrorHandling
{
// The process-wide list of current error records. A registered record is
// logged and announced by ErrorOccurred; when it leaves the list ClearingError
// is posted. Records from exceptions also go through the exception-handler
// chain. Messages are posted after the list lock is released, so a receiver
// that answers ClearingError with clearError cannot deadlock, even when
// delivery is synchronous (message loop stopped, shut-down).
class KvErrorHandler
{
public:
    using Ptr = KvErrorData_Base::Ptr;

    enum class NotificationType : int
    {
        ErrorOccurred = 1,
        ClearingError = 2
    };

    enum class ClearingStrategy : int
    {
        // Only the records created by the calling thread.
        CurrentThread = 0,
        // Every record (also any value other than 0).
        All = 1
    };

    static void initialize();
    static void deinitialize();
    static bool isInitialized() noexcept;

    static void addExceptionHandler(const std::shared_ptr<KvErrorHandler_ExceptionHandlerBase>& handler);
    static void removeExceptionHandler(const std::shared_ptr<KvErrorHandler_ExceptionHandlerBase>& handler);
    static void setUnhandledExceptionHandlerFunctor(std::function<void(Ptr)> functor);

    // Registers a ready record (no duplicate check).
    static void addError(const Ptr& error_data);

    // Creates the record of the code and registers it.
    template <KvErrorCode_t error_code, class... Ts>
    static Ptr setError(KvSourceLocationInfo location, Ts&&... values)
    {
        Ptr record = KvErrorFactory::createErrorData<error_code>(location, std::forward<Ts>(values)...);
        return registerCreatedError(record);
    }

    // Registers a record made from an exception and runs the exception-handler
    // chain. No exception leaves it: one raised inside ends the process.
    static void setError(Ptr error_data) noexcept;

    template <KvErrorCode_t error_code, class... Ts>
    static void setErrorAndThrow(KvSourceLocationInfo location, Ts&&... values)
    {
        if (!isInitialized())
            return;
        Ptr record = setError<error_code>(std::move(location), std::forward<Ts>(values)...);
        setErrorAndThrow(record);
    }

    // Throws KvError with the (already registered) record; returns when the
    // handler is not initialised.
    static void setErrorAndThrow(Ptr error_data);

    static Ptr getErrorData(bool remove, int id);
    static Ptr getErrorDataByCode(bool remove, KvErrorCode_t code);
    static unsigned int getErrorCount();

    static void clearError(Ptr error_data);
    // The records the thread `from` made become those of `to`: a helper
    // thread whose failure is passed on to the thread it helped leaves them
    // to that thread's wrapper, which clears and so shows them.
    static void handOverErrors(std::thread::id from, std::thread::id to) noexcept;
    static void clearErrors(const KvSourceLocationInfo& location, ClearingStrategy strategy, const KvError& error);

    static void onRunLevelChanged(const Messaging::KvMessageBase& message);
    static bool isAppShuttingDown() noexcept;

private:
    struct Notification
    {
        NotificationType type;
        Ptr error_data;
    };
    using Notifications = std::vector<Notification>;

    static Ptr registerCreatedError(const Ptr& record);
    // Logs now (under the caller's lock, keeping the log order) and collects
    // the message to post once the lock is released.
    static void notify(NotificationType type, const Ptr& error_data, Notifications& pending);
    static void post(const Notifications& pending);
    // The caller holds m_mutex.
    static void removeErrorFromList(const Ptr& error_data_ptr, Notifications& pending);
    static void logErrorData(const char* text, const Ptr& error_data);
    static void handleUnhandledError(const Ptr& error_data);
    template <class Predicate>
    static Ptr findError(bool remove, Predicate predicate);

    static inline std::mutex m_mutex;
    static inline std::vector<Ptr> m_errors;
    static inline std::vector<std::shared_ptr<KvErrorHandler_ExceptionHandlerBase>> m_exception_handlers;
    static inline std::function<void(Ptr)> m_unhandled_exception_handler_functor;
    static inline std::atomic<bool> m_app_shutting_down{false};
    static inline std::atomic<bool> m_initialized{false};
};
} // namespace KV::ErrorHandling
