/*
 * Keeps one process-wide map from type name to service behind a reader-writer lock: lookups share
 * it, changes take it alone, and calls into services happen outside it.
 */
#include "InterfaceManagement/InterfaceManager.h"

#include <vector>

std::map<std::string, Interfaceable*>& InterfaceManager::interfaces()
{
    // Built on first use, so registration works even during the start-up of other static objects.
    static std::map<std::string, Interfaceable*> map;
    return map;
}

std::shared_mutex& InterfaceManager::mutex()
{
    static std::shared_mutex m;
    return m;
}

Interfaceable* InterfaceManager::getInterface(const std::string& name)
{
    {
        // The lock ends with this block, before the error text is built and thrown.
        std::shared_lock lock(mutex());
        const auto& map = interfaces();
        if (const auto it = map.find(name); it != map.end())
            return it->second;
    }
    // A fixed function text: error reports show the same location whichever
    // compiler built the program.
    throw Orlisk::Lib::Exception::OrliskException(
        "Interface not found: " + name,
        SourceLocationInfo(__FILE__, __LINE__, "Interfaceable *InterfaceManager::getInterface(const std::string &)"));
}

bool InterfaceManager::hasInterface(const std::string& name)
{
    std::shared_lock lock(mutex());
    return interfaces().count(name) > 0;
}

bool InterfaceManager::hasInterface(const char* name)
{
    return hasInterface(std::string(name));
}

void InterfaceManager::setRunLevel(Interfaceable::RunLevel level)
{
    // Only pointers are copied, so each service must stay alive until the loop below has called
    // it.
    std::vector<Interfaceable*> services;
    {
        std::shared_lock lock(mutex());
        for (const auto& [key, service] : interfaces())
            services.push_back(service);
    }
    for (auto* service : services)
        service->setRunLevel(level);
}

void InterfaceManager::clear()
{
    std::unique_lock lock(mutex());
    interfaces().clear();
}
