#pragma once

#include <atomic>

#include "InterfaceManagement/Interfaceable.h"

namespace KV::Main
{
// The application's run level as last set, and whether it is shutting down;
// asked from any thread without holding a service.
class KvApplicationState
{
public:
    static Interfaceable::RunLevel getRunLevel() noexcept { return m_run_level.load(); }

    // True when the shutting-down flag is set or the run level is Shutdown.
    static bool isShuttingDown() noexcept
    {
        return m_app_shutting_down.load() || m_run_level.load() == Interfaceable::RunLevel::Shutdown;
    }

    static void setRunLevel(Interfaceable::RunLevel level) noexcept { m_run_level = level; }

    // Set when the application has been asked to quit; messages posted from
    // then on are delivered on the sending thread.
    static void setShuttingDown(bool shutting_down) noexcept { m_app_shutting_down = shutting_down; }

private:
    static inline std::atomic<Interfaceable::RunLevel> m_run_level{Interfaceable::RunLevel::NotInitialized};
    static inline std::atomic<bool> m_app_shutting_down{false};
};
} // namespace KV::Main
