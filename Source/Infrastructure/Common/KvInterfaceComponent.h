#pragma once

#include <memory>
#include <type_traits>

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// The component of one service: create() makes the implementation and
// registers it under the interface type (a second registration of the same
// interface throws "Interface already registered." out of create());
// destroy() removes the entry and deletes the service; without an entry it
// throws "Interface not found: " + key and changes nothing.
template <KvComponentId Id, class Interface, class Implementation>
class KvInterfaceComponent : public KvComponentBase
{
    static_assert(std::is_base_of_v<Interfaceable, Interface>);
    static_assert(std::is_base_of_v<InterfaceClass<Interface>, Interface>);
    static_assert(std::is_base_of_v<Interface, Implementation>);

public:
    ~KvInterfaceComponent() override = default;

    void create() override
    {
        auto service = std::make_unique<Implementation>();
        Interface* as_interface = service.get();
        InterfaceManager().setInterface<Interface>(as_interface);
        service.release();
    }

    void destroy() override
    {
        InterfaceManager manager;
        // Throws "Interface not found: " + key before anything is removed.
        Interface* service = manager.getInterface<Interface>();
        manager.removeInterface<Interface>();
        delete service;
    }

    KvComponentId getComponentId() const override { return Id; }
};
} // namespace KV::Lifecycle
