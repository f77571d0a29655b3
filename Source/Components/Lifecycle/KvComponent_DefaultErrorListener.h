#pragma once

#include <memory>

#include "Components/Lifecycle/KvDefaultErrorListener.h"
#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Owns the default error listener; it publishes no interface.
class KvComponent_DefaultErrorListener : public KvComponentBase
{
public:
    ~KvComponent_DefaultErrorListener() override = default;

    // A listener held already goes once the new one is stored.
    void create() override;
    void destroy() override;
    KvComponentId getComponentId() const override { return KvComponentId::DefaultErrorListener; }

    bool hasListener() const noexcept { return m_listener != nullptr; }

private:
    std::unique_ptr<KV::Main::KvDefaultErrorListener> m_listener;
};
} // namespace KV::Lifecycle
