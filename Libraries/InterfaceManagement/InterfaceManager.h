#pragma once

#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeinfo>

#include "Exceptions/OrliskException.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

// The process-wide registry of services, keyed by the interface's run-time
// type name. It does not own the services. Every InterfaceManager object
// reaches the same registry; use a temporary: InterfaceManager().getInterface<KvIFoo>().
class InterfaceManager
{
public:
    template <class TYPE>
    void setInterface(TYPE* service)
    {
        const std::string key = typeid(TYPE).name();
        std::unique_lock lock(mutex());
        auto& map = interfaces();
        if (map.find(key) != map.end())
            throw Orlisk::Lib::Exception::OrliskException(
                "Interface already registered.", SourceLocationInfo(__FILE__, __LINE__, __PRETTY_FUNCTION__));
        map.emplace(key, static_cast<Interfaceable*>(service));
    }

    template <class TYPE>
    bool removeInterface()
    {
        std::unique_lock lock(mutex());
        return interfaces().erase(typeid(TYPE).name()) > 0;
    }

    // Throws OrliskException "Interface not found: <name>" when none is registered.
    Interfaceable* getInterface(const std::string& name);

    template <class TYPE>
    TYPE* getInterface()
    {
        return static_cast<TYPE*>(getInterface(typeid(TYPE).name()));
    }

    bool hasInterface(const std::string& name);
    bool hasInterface(const char* name);

    template <class TYPE>
    bool hasInterface()
    {
        return hasInterface(typeid(TYPE).name());
    }

    // Passes the level to every service in key order (the byte order of the
    // mangled names). The services are called after the registry lock is
    // released, so a service may use the registry from its setRunLevel.
    void setRunLevel(Interfaceable::RunLevel level);

    // Removes every entry; the services themselves are untouched.
    void clear();

private:
    static std::map<std::string, Interfaceable*>& interfaces();
    static std::shared_mutex& mutex();
};
