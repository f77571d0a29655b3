#pragma once

#include "Infrastructure/Common/KvComponentBase.h"

namespace KV::Lifecycle
{
// Brings the thread pool and its message thread into being, publishes both
// in the interface registry and takes them down again (the thread first).
class KvComponent_ThreadPool : public KvComponentBase
{
public:
    ~KvComponent_ThreadPool() override = default;

    void create() override;
    void destroy() override;
    KvComponentId getComponentId() const override { return KvComponentId::ThreadPool; }
};
} // namespace KV::Lifecycle
