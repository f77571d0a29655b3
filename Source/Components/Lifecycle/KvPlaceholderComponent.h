#pragma once

#include "Components/Lifecycle/KvComponentBase.h"

namespace KV::Lifecycle
{
// Holds the place of a service whose class does not exist yet: it keeps the
// component's id and slot in the start-up order and publishes nothing.
template <KvComponentId Id>
class KvPlaceholderComponent : public KvComponentBase
{
public:
    ~KvPlaceholderComponent() override = default;

    void create() override {}
    void destroy() override {}
    KvComponentId getComponentId() const override { return Id; }
};

using KvComponent_AutomatedTestFactory = KvPlaceholderComponent<KvComponentId::AutomatedTestFactory>;
} // namespace KV::Lifecycle
