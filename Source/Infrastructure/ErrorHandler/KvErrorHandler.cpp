/*
 * Keeps the list of errors that have occurred and decides what follows from each. addError()
 * stores and logs a record; setError() then also offers it to the exception handlers and, if none
 * settles it, to the unhandled-error functor or std::terminate(). Records leave the list through
 * the find and clear methods. Messages to the rest of the program are collected in a Notifications
 * list and posted once m_mutex is free. initialize() has to run first: until then setting,
 * throwing and clearing errors have no effect.
 */
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"

#include <algorithm>
#include <exception>

#include "Components/Lifecycle/KvStartupHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerInterface.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadErrorData.h"
#include "Infrastructure/Messaging/KvMessagePayloadRunLevel.h"
#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/Singleton.h"

namespace KV::ErrorHandling
{
namespace
{
using KvMessageRunLevelChanged =
    Messaging::KvMessage<Messaging::KvMessageId::RunLevelChanged, Messaging::KvMessagePayloadRunLevel>;
using KvMessageErrorOccurred =
    Messaging::KvMessage<Messaging::KvMessageId::ErrorOccurred, Messaging::KvMessagePayloadErrorData>;
using KvMessageClearingError =
    Messaging::KvMessage<Messaging::KvMessageId::ClearingError, Messaging::KvMessagePayloadErrorData>;

// Follows the application's run level for the error handler.
class KvErrorHandlerMessageReceiver : public Messaging::KvMessageListener<KvErrorHandlerMessageReceiver>
{
public:
    KvErrorHandlerMessageReceiver()
    {
        Messaging::KvMessageHandler::registerMessageCallback(this, &KvErrorHandlerMessageReceiver::runLevelChanged);
    }
    // Listening ends while the derived object is still whole, so no callback meets a
    // half-destroyed receiver.
    ~KvErrorHandlerMessageReceiver() override { stopListening(); }

    void runLevelChanged(const KvMessageRunLevelChanged& message) { KvErrorHandler::onRunLevelChanged(message); }
};

// Exists from initialize() to deinitialize(); run level changes are followed just during that
// time.
std::shared_ptr<KvErrorHandlerMessageReceiver> s_message_receiver;

// Mode ThrowKvErrorViaEH of the assertion control reaches the error handler here.
void raiseAssertionError(const KvSourceLocationInfo& own_location, const std::string& text)
{
    KvErrorHandlerInterface::setErrorAndThrow<ErrorCode::Exception::Assert>(own_location, text);
}

// Finds the exception's type by rethrowing it. Any KvError counts, not just one with the Assert
// code. The pointer must not be null, as std::rethrow_exception requires.
bool isRaisedAssertionError(const std::exception_ptr& error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const KvError&)
    {
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool postsNotifications(const KvErrorHandler::Ptr& error_data)
{
    return error_data && (error_data->getFlags() & KvErrorData_Base::PostNotifications) != 0;
}
} // namespace

void KvErrorHandler::initialize()
{
    s_message_receiver = std::make_shared<KvErrorHandlerMessageReceiver>();
    m_initialized = true;
    // Linked last, so an assertion that is routed here already finds the handler initialized.
    KV::Util::KvAssertionControl::setErrorHandlerLink({&raiseAssertionError, &isRaisedAssertionError});
}

void KvErrorHandler::deinitialize()
{
    // Unlinked first, so assertions during the teardown are no longer routed to a handler that is
    // losing its state.
    KV::Util::KvAssertionControl::clearErrorHandlerLink();
    s_message_receiver.reset();
    {
        std::lock_guard lock(m_mutex);
        m_errors.clear();
    }
    m_exception_handlers.clear();
    m_initialized = false;
}

bool KvErrorHandler::isInitialized() noexcept
{
    return m_initialized.load();
}

void KvErrorHandler::addExceptionHandler(const std::shared_ptr<KvErrorHandler_ExceptionHandlerBase>& handler)
{
    m_exception_handlers.push_back(handler);
}

void KvErrorHandler::removeExceptionHandler(const std::shared_ptr<KvErrorHandler_ExceptionHandlerBase>& handler)
{
    const auto it = std::find(m_exception_handlers.begin(), m_exception_handlers.end(), handler);
    if (it != m_exception_handlers.end())
        m_exception_handlers.erase(it);
}

void KvErrorHandler::setUnhandledExceptionHandlerFunctor(std::function<void(Ptr)> functor)
{
    m_unhandled_exception_handler_functor = std::move(functor);
}

// A record that arrives before initialize() or after deinitialize() is dropped silently. The lock
// covers just the list; logging and posting follow after it.
void KvErrorHandler::addError(const Ptr& error_data)
{
    if (!isInitialized())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_errors.push_back(error_data);
    }
    Notifications pending;
    notify(NotificationType::ErrorOccurred, error_data, pending);
    post(pending);
}

// Hands the record back in either case, so the caller can go on using it. The state is checked
// again after addError(), because that call does nothing if the handler was shut down in between;
// the assertion then reports it.
KvErrorHandler::Ptr KvErrorHandler::registerCreatedError(const Ptr& record)
{
    if (isInitialized())
    {
        addError(record);
        if (isInitialized())
            return record;
    }
    KV_ASSERT(m_initialized);
    return record;
}

// Being noexcept, it ends the program if an exception escapes from a handler or the functor.
void KvErrorHandler::setError(Ptr error_data) noexcept
{
    if (!isInitialized())
        return;
    addError(error_data);

    // Works on a copy, so a handler may add or remove handlers during the loop without
    // invalidating the iteration.
    const auto handlers = m_exception_handlers;
    for (const auto& handler : handlers)
    {
        const int result = handler->handleException(error_data);
        // Handled ends the matter, NotHandled skips the remaining handlers and goes straight to
        // the unhandled path, and another result lets the next handler try.
        if (result == KvErrorHandler_ExceptionHandlerBase::Handled)
            return;
        if (result == KvErrorHandler_ExceptionHandlerBase::NotHandled)
            break;
    }
    handleUnhandledError(error_data);
}

void KvErrorHandler::handleUnhandledError(const Ptr& error_data)
{
    // A functor replaces the termination: once it returns, setError() returns to its caller as
    // well.
    if (m_unhandled_exception_handler_functor)
    {
        m_unhandled_exception_handler_functor(error_data);
        return;
    }
    KV_LOG(Info, ErrorHandling, "Unhandled exception : " << "Error data:" << "\n" << error_data->getReport());
    std::terminate();
}

// Throws a KvError that carries the record, but does not add the record to the list itself.
// Without an initialized handler it returns normally, so callers must not count on the throw.
void KvErrorHandler::setErrorAndThrow(Ptr error_data)
{
    if (!isInitialized())
        return;
    throw KvError(std::string(), std::move(error_data));
}

// Shared search of getErrorData() and getErrorDataByCode(). Records are appended at the end, so
// the first match is the oldest. The result is null if nothing matches, and the predicate runs
// with m_mutex held.
template <class Predicate>
KvErrorHandler::Ptr KvErrorHandler::findError(bool remove, Predicate predicate)
{
    Ptr found;
    Notifications pending;
    {
        std::lock_guard lock(m_mutex);
        if (isInitialized() && !m_errors.empty())
        {
            const auto it = std::find_if(m_errors.begin(), m_errors.end(), predicate);
            if (it != m_errors.end())
            {
                // Copies the pointer first, since the erase below invalidates references into
                // m_errors.
                found = *it;
                if (remove)
                    removeErrorFromList(found, pending);
            }
        }
    }
    post(pending);
    return found;
}

KvErrorHandler::Ptr KvErrorHandler::getErrorData(bool remove, int id)
{
    // An id of -1 matches any record and so yields the oldest one.
    return findError(remove, [id](const Ptr& record) { return id == -1 || record->getId() == id; });
}

KvErrorHandler::Ptr KvErrorHandler::getErrorDataByCode(bool remove, KvErrorCode_t code)
{
    // Code 0 works as the wildcard here, where the id search uses -1.
    return findError(remove, [code](const Ptr& record) { return code == 0 || record->getErrorCode() == code; });
}

unsigned int KvErrorHandler::getErrorCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<unsigned int>(m_errors.size());
}

void KvErrorHandler::clearError(Ptr error_data_ptr)
{
    if (!isInitialized())
        return;
    // Checked before the lock: in mode ThrowKvErrorViaEH the report registers
    // a record, which takes the same lock.
    KV_PRECONDITION(error_data_ptr.operator bool());
    Notifications pending;
    {
        std::lock_guard lock(m_mutex);
        removeErrorFromList(error_data_ptr, pending);
        KV_LOG(Info, ErrorHandling,
               "Cleared error. Error Id: " << (error_data_ptr ? error_data_ptr->getId() : KvErrorData_Base::ErrorIdUndefined));
    }
    post(pending);
}

// Assigns one thread's records to another, so that clearErrors() with CurrentThread, called on the
// receiving thread, removes them too. The records stay in the list and no message is sent.
void KvErrorHandler::handOverErrors(std::thread::id from, std::thread::id to) noexcept
{
    if (!isInitialized() || from == to)
        return;
    std::lock_guard lock(m_mutex);
    for (const auto& record : m_errors)
        if (record->getThreadId() == from)
            record->m_thread_id.store(to);
}

// Removes the current thread's records, or all of them with another strategy, and notifies for
// each one removed. With records of threads A, B, A and a call on A, CurrentThread keeps just B's
// record and notifies twice.
void KvErrorHandler::clearErrors(const KvSourceLocationInfo&, ClearingStrategy strategy, const KvError& error)
{
    Notifications pending;
    bool lonely_error = false;
    {
        std::lock_guard lock(m_mutex);
        if (!isInitialized() || m_errors.empty())
            return;

        const auto& carried = error.getErrorData();
        // An error without a code or a record has nothing to look for in the list, so it cannot
        // count as lonely.
        const bool carries_record = error.getErrorCode() != ErrorCode::NotSet && carried;
        bool found = false;
        std::vector<Ptr> kept;
        if (strategy == ClearingStrategy::CurrentThread)
        {
            const auto self = std::this_thread::get_id();
            for (const auto& record : m_errors)
            {
                if (record->getThreadId() == self)
                    notify(NotificationType::ClearingError, record, pending);
                else
                    kept.push_back(record);
            }
        }
        else
        {
            for (const auto& record : m_errors)
            {
                notify(NotificationType::ClearingError, record, pending);
                // Compared by id, not by pointer.
                if (carries_record && record->getId() == carried->getId())
                    found = true;
            }
        }
        // In the branch for all threads nothing was put into kept, so this empties the list.
        m_errors = std::move(kept);
        // With CurrentThread the carried record is not searched for, so the check is left out
        // there.
        lonely_error = strategy != ClearingStrategy::CurrentThread && carries_record && !found;
    }
    post(pending);
    // Reported after the lock is released, for the same reason as in clearError.
    const bool found = !lonely_error;
    KV_ASSERT(found && "Lonely KvError exception. Exception thrown but no corresponding error data set in ErrorHandler.");
}

// The caller must hold m_mutex, as no lock is taken here. Null or a record not in the list changes
// nothing and gives no notification.
void KvErrorHandler::removeErrorFromList(const Ptr& error_data_ptr, Notifications& pending)
{
    if (!error_data_ptr || !isInitialized())
        return;
    if (std::find(m_errors.begin(), m_errors.end(), error_data_ptr) == m_errors.end())
        return;
    notify(NotificationType::ClearingError, error_data_ptr, pending);
    // The id is copied before the erase, so the predicate does not depend on the passed pointer
    // while elements move.
    const int id = error_data_ptr->getId();
    std::erase_if(m_errors, [id](const Ptr& record) { return record->getId() == id; });
}

// Logs the event and queues a message in pending without posting it, which lets callers use it
// under the lock.
void KvErrorHandler::notify(NotificationType type, const Ptr& error_data, Notifications& pending)
{
    switch (type)
    {
    case NotificationType::ErrorOccurred:
    {
        auto& startup_handler = Orlisk::Lib::Util::Singleton<KV::Lifecycle::KvStartupHandler>::getInstance();
        // Until the application is up and running, the error is also handed to the startup
        // handler.
        if (!startup_handler.isUpAndRunning())
            startup_handler.setStartupError(error_data);
        logErrorData("Error occurred.", error_data);
        break;
    }
    case NotificationType::ClearingError:
        KV_LOG(Error, ErrorHandling, "Clearing error." << " Id:" << (error_data ? error_data->getId() : -1));
        break;
    default:
        KV_ASSERT(!"Unknown NotificationType");
        return;
    }
    // Just records with the PostNotifications flag are announced by message; the log entry above
    // is written regardless.
    if (postsNotifications(error_data))
        pending.push_back({type, error_data});
}

// Must be called without m_mutex held, so that posting never happens inside the lock.
void KvErrorHandler::post(const Notifications& pending)
{
    for (const auto& notification : pending)
    {
        // Without a running message handler there is nobody to tell.
        if (!Messaging::KvMessageHandler::isInitialized())
            return;
        if (notification.type == NotificationType::ErrorOccurred)
            Messaging::KvMessageHandler::postMessageAsync(new KvMessageErrorOccurred(notification.error_data));
        else
            Messaging::KvMessageHandler::postMessageAsync(new KvMessageClearingError(notification.error_data));
    }
}

void KvErrorHandler::logErrorData(const char* text, const Ptr& error_data)
{
    KV_LOG(Error, ErrorHandling, text << ": " << (error_data ? error_data->getReport() : std::string()));
}

void KvErrorHandler::onRunLevelChanged(const Messaging::KvMessageBase& message)
{
    // The cast to a reference throws std::bad_cast for a message of another type, so this may be
    // registered for run level changes only.
    const auto& run_level_message = dynamic_cast<const KvMessageRunLevelChanged&>(message);
    // The flag is only ever raised here; later run levels do not lower it.
    if (run_level_message.getPayload().getRunLevel() == Interfaceable::RunLevel::Shutdown)
        m_app_shutting_down = true;
}

bool KvErrorHandler::isAppShuttingDown() noexcept
{
    return m_app_shutting_down.load();
}
} // namespace KV::ErrorHandling
