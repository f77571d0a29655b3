#pragma once

#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "Infrastructure/Shutdown/KvShutdownSynchronizer.h"

namespace KV::Lifecycle
{
using KvComponent_ShutdownSynchronizer =
    KvInterfaceComponent<KvComponentId::ShutdownSynchronizer, KvIShutdownSynchronizer, KvShutdownSynchronizer>;
} // namespace KV::Lifecycle
