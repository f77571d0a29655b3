#pragma once

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Switches the error handler on (with the always-handled exception handler)
// and off.
class KvComponent_ErrorHandler : public KvComponentBase
{
public:
    ~KvComponent_ErrorHandler() override = default;

    void create() override;
    void destroy() override;
    KvComponentId getComponentId() const override { return KvComponentId::ErrorHandler; }
};
} // namespace KV::Lifecycle
