#pragma once

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"

namespace KV::UI
{
// A service whose tables are filled when the run level becomes Initializing.
class KvIResource : public Interfaceable, public InterfaceClass<KvIResource>
{
public:
    ~KvIResource() override = default;

    // Initializing fills the tables, Shutdown calls deinitialise.
    void setRunLevel(RunLevel level) override;

    virtual void initialise() = 0;
    virtual void deinitialise() = 0;
};
} // namespace KV::UI
