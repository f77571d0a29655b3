#pragma once

#include "Infrastructure/Common/KvComponentId.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Lifecycle
{
// Base of the lifecycle components: create() builds the service and
// publishes it in the interface registry, destroy() withdraws and deletes it.
class KvComponentBase
{
public:
    virtual ~KvComponentBase() = default;

    virtual void create() = 0;
    virtual void destroy() = 0;
    virtual KvComponentId getComponentId() const = 0;

    static inline InterfaceManager m_interface_manager;
};
} // namespace KV::Lifecycle
