#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Logging/KvLog.h"
#include "Utilities/KvAssertUtils.h"
#include "Utilities/KvEnumNames.h"

namespace KV::ErrorHandling
{
class KvErrorData_Base;
}

namespace KV::Lifecycle
{
// The stages of start-up, each entered once, in this order.
#define KV_STARTUP_STATE_LIST(X)                                                                     \
    X(Unknown, 0) X(LoggedConfigured, 1) X(CommandLineFirstPhase, 2) X(ExceptionHandlerRegistered, 3)  \
    X(InterfacesCreated, 4) X(MainWindowCreated, 5) X(RunLevel_Running, 6) X(CommandLineSecondPhase, 7) \
    X(PostInitDone, 8) X(UpAndRunning, 9)
KV_ENUM_CLASS(StartupState, std::int32_t, KV_STARTUP_STATE_LIST)
#undef KV_STARTUP_STATE_LIST

class KvStartupHandlerProxy;

// The process-wide start-up stage, and the latest error reported while
// start-up had not finished. One instance: Singleton<KvStartupHandler>.
// The stage is written on the message thread and read from any thread.
class KvStartupHandler
{
public:
    // Advances the stage and logs it. A stage at or before the current one is
    // a failed precondition; unless the check throws it is stored all the same.
    void setStartupState(StartupState startup_state)
    {
        KV_PRECONDITION(!isStatePassed(startup_state));
        m_startup_state.store(startup_state);
        KV_LOG(Info, General, "Current startup state : " << KV::Enum::name(startup_state));
    }
    StartupState getStartupState() const noexcept { return m_startup_state.load(); }
    bool isStatePassed(StartupState state) const noexcept { return m_startup_state.load() >= state; }
    bool isUpAndRunning() const noexcept { return m_startup_state.load() > StartupState::PostInitDone; }

    // Runs one start-up step; the step advances the stage through the proxy.
    // An empty step throws std::bad_function_call; whatever the step throws
    // passes through.
    void executeStartupStep(const std::function<void(KvStartupHandlerProxy&)>& step);
    void setUpAndRunning() { setStartupState(StartupState::UpAndRunning); }

    // Written by the error handler for every error announced during start-up.
    void setStartupError(std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> error_data)
    {
        std::lock_guard lock(m_mutex);
        m_startup_error = std::move(error_data);
    }
    std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> getStartupError() const
    {
        std::lock_guard lock(m_mutex);
        return m_startup_error;
    }

    // When set, no crash box is offered; the crash report stays in the log.
    void setSuppressDialogs(bool suppress) noexcept { m_suppress_dialogs = suppress; }
    bool isSuppressDialogs() const noexcept { return m_suppress_dialogs.load(); }

private:
    mutable std::mutex m_mutex;
    std::atomic<bool> m_suppress_dialogs{false};
    std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> m_startup_error;
    std::atomic<StartupState> m_startup_state{StartupState::Unknown};
};

// What a start-up step may do with the start-up handler: advance the stage.
class KvStartupHandlerProxy
{
public:
    explicit KvStartupHandlerProxy(KvStartupHandler& handler) noexcept : m_handler(&handler) {}

    void setStartupState(StartupState startup_state) { m_handler->setStartupState(startup_state); }

private:
    KvStartupHandler* m_handler;
};

inline void KvStartupHandler::executeStartupStep(const std::function<void(KvStartupHandlerProxy&)>& step)
{
    if (!step)
        throw std::bad_function_call();
    KvStartupHandlerProxy proxy(*this);
    step(proxy);
}
} // namespace KV::Lifecycle
