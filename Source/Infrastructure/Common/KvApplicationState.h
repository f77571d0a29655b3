#pragma once

#include <atomic>

#include "Infrastructure/ConfigManagement/KvConfigItemDefinitions.h"
#include "Infrastructure/ConfigManagement/KvIConfigChangeNotificationClient.h"
#include "Infrastructure/ConfigManagement/KvIConfigItemChangeNotificationDispatcher.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "InterfaceManagement/Interfaceable.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Main
{
// The application's run level as last set, and whether it is shutting down;
// asked from any thread without holding a service. The shutting-down fact
// follows configuration item 9, which the instance listens to from run level
// Initializing until run level Shutdown (the configuration services are gone
// after that).
class KvApplicationState : public KV::Config::KvIConfigChangeNotificationClient
{
public:
    static constexpr int ApplicationShuttingDownItem = 9;

    static Interfaceable::RunLevel getRunLevel() noexcept { return m_run_level.load(); }

    // True when the shutting-down flag is set or the run level is Shutdown.
    static bool isShuttingDown() noexcept
    {
        return m_app_shutting_down.load() || m_run_level.load() == Interfaceable::RunLevel::Shutdown;
    }

    static void setRunLevel(Interfaceable::RunLevel level)
    {
        switch (level)
        {
        case Interfaceable::RunLevel::Initializing:
            startListening();
            break;
        case Interfaceable::RunLevel::Running:
            break;
        case Interfaceable::RunLevel::Shutdown:
            stopListening();
            break;
        default:
            KV_ASSERT(!"Unknown Interfaceable state");
            break;
        }
        m_run_level = level;
    }

    // Built on first use; needs the configuration change dispatcher.
    static KvApplicationState& getInstance()
    {
        static KvApplicationState instance;
        return instance;
    }

    void configItemChanged(int number, KV::Config::KvConfigItemBase*) override
    {
        if (number != ApplicationShuttingDownItem)
            return;
        if (auto* item = KV::Config::findConfigItem<ApplicationShuttingDownItem>())
            m_app_shutting_down = item->get();
    }

    // Set when the application has been asked to quit; messages posted from
    // then on are delivered on the sending thread.
    static void setShuttingDown(bool shutting_down) noexcept { m_app_shutting_down = shutting_down; }

private:
    // The base constructor registers the instance.
    KvApplicationState()
    {
        m_made = true;
        m_listening = true;
    }

    static void startListening()
    {
        if (m_listening.load())
            return;
        if (!m_made.load())
        {
            getInstance();
            return;
        }
        dispatcher()->registerClient(&getInstance());
        m_listening = true;
    }

    static void stopListening()
    {
        if (!m_listening.exchange(false))
            return;
        InterfaceManager manager;
        if (manager.hasInterface<KV::Config::KvIConfigItemChangeNotificationDispatcher>())
            dispatcher()->unregisterClient(&getInstance());
    }

    static KV::Config::KvIConfigItemChangeNotificationDispatcher* dispatcher()
    {
        return InterfaceManager().getInterface<KV::Config::KvIConfigItemChangeNotificationDispatcher>();
    }

    static inline std::atomic<Interfaceable::RunLevel> m_run_level{Interfaceable::RunLevel::NotInitialized};
    static inline std::atomic<bool> m_app_shutting_down{false};
    static inline std::atomic<bool> m_listening{false};
    static inline std::atomic<bool> m_made{false};
};
} // namespace KV::Main
