#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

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

// The process-wide start-up stage, and the latest error reported while
// start-up had not finished. One instance: Singleton<KvStartupHandler>.
class KvStartupHandler
{
public:
    // Advances the stage; a stage at or before the current one is ignored.
    void setStartupState(StartupState startup_state) noexcept
    {
        auto current = m_startup_state.load();
        while (startup_state > current && !m_startup_state.compare_exchange_weak(current, startup_state))
        {
        }
    }
    StartupState getStartupState() const noexcept { return m_startup_state.load(); }
    bool isStatePassed(StartupState state) const noexcept { return m_startup_state.load() >= state; }
    bool isUpAndRunning() const noexcept { return m_startup_state.load() > StartupState::PostInitDone; }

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

private:
    mutable std::mutex m_mutex;
    bool m_suppress_dialogs = false;
    std::shared_ptr<KV::ErrorHandling::KvErrorData_Base> m_startup_error;
    std::atomic<StartupState> m_startup_state{StartupState::Unknown};
};
} // namespace KV::Lifecycle
