#pragma once

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::Threading
{
// Lets an application thread be registered in the interface registry.
class KvIApplicationThread : public Interfaceable, public InterfaceClass<KvIApplicationThread>
{
public:
    ~KvIApplicationThread() override = default;
};
} // namespace KV::Threading
