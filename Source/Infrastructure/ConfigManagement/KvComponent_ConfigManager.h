#pragma once

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Creates the configuration change dispatcher and then the configuration
// manager, and removes them in the reverse order, so every change report of
// an item finds the dispatcher.
class KvComponent_ConfigManager : public KvComponentBase
{
public:
    ~KvComponent_ConfigManager() override = default;
    void create() override;
    void destroy() override;
    KvComponentId getComponentId() const override { return KvComponentId::ConfigManager; }
};
} // namespace KV::Lifecycle
