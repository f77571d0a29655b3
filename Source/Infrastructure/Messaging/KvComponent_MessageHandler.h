#pragma once

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Brings the message handler up first at start-up and down last at shut-down.
class KvComponent_MessageHandler : public KvComponentBase
{
public:
    ~KvComponent_MessageHandler() override = default;

    void create() override;
    void destroy() override;
    KvComponentId getComponentId() const override { return KvComponentId::MessageHandler; }
};
} // namespace KV::Lifecycle
