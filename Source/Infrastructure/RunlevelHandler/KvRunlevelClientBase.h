#pragma once

#include "InterfaceManagement/Interfaceable.h"

namespace KV::Lifecycle
{
// An object, neither a registered service nor a message receiver, that must
// hear of every change of the application's run level.
class KvRunlevelClientBase
{
public:
    virtual ~KvRunlevelClientBase() = default;
    virtual void runLevelChanged(Interfaceable::RunLevel level) = 0;
};
} // namespace KV::Lifecycle
