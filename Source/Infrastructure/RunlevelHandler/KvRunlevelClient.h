#pragma once

#include "Infrastructure/RunlevelHandler/KvRunlevelClientBase.h"
#include "Infrastructure/RunlevelHandler/KvRunlevelHandler.h"

namespace KV::Lifecycle
{
// Base of a run-level client T: registered while it lives. T implements
// runLevelChanged.
template <class T>
class KvRunlevelClient : public KvRunlevelClientBase
{
public:
    KvRunlevelClient() { registerRunlevelClient(this); }
    ~KvRunlevelClient() override { unregisterRunlevelClient(this); }

    KvRunlevelClient(const KvRunlevelClient&) = delete;
    KvRunlevelClient& operator=(const KvRunlevelClient&) = delete;
};
} // namespace KV::Lifecycle
