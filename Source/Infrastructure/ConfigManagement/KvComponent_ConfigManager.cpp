/*
 * Puts the two configuration services into the interface registry and takes them out again. The
 * registry entry is the only link between create and destroy, since each call uses its own
 * InterfaceManager.
 */
#include "Infrastructure/ConfigManagement/KvComponent_ConfigManager.h"

#include "Infrastructure/ConfigManagement/KvConfigItemChangeNotificationDispatcher.h"
#include "Infrastructure/ConfigManagement/KvConfigManager.h"

#include <memory>

namespace KV::Lifecycle
{
void KvComponent_ConfigManager::create()
{
    InterfaceManager manager;
    auto dispatcher = std::make_unique<Config::KvConfigItemChangeNotificationDispatcher>();
    manager.setInterface<Config::KvIConfigItemChangeNotificationDispatcher>(dispatcher.get());
    // The unique_ptr lets go only after registration, so an exception from setInterface still
    // frees the object. From here on destroy must delete it.
    dispatcher.release();

    auto config = std::make_unique<Config::KvConfigManager>();
    manager.setInterface<Config::KvIConfigManager>(config.get());
    config.release();
}

void KvComponent_ConfigManager::destroy()
{
    InterfaceManager manager;
    // Each service is checked separately, so destroy also copes with a create that stopped
    // halfway.
    if (manager.hasInterface<Config::KvIConfigManager>())
    {
        auto* config = manager.getInterface<Config::KvIConfigManager>();
        // Unregistered before deletion, so that no lookup returns a destroyed manager.
        manager.removeInterface<Config::KvIConfigManager>();
        delete config;
    }
    if (manager.hasInterface<Config::KvIConfigItemChangeNotificationDispatcher>())
    {
        auto* dispatcher = manager.getInterface<Config::KvIConfigItemChangeNotificationDispatcher>();
        manager.removeInterface<Config::KvIConfigItemChangeNotificationDispatcher>();
        delete dispatcher;
    }
}
} // namespace KV::Lifecycle
