#pragma once

#include "Components/ProjectHandling/KvProjectHandler.h"
#include "Infrastructure/Common/KvInterfaceComponent.h"

namespace KV::Lifecycle
{
// The handler's constructor looks up the state machine and the project state,
// so both are created before it.
using KvComponent_ProjectHandler = KvInterfaceComponent<KvComponentId::ProjectHandler, KV::ProjectHandling::KvIProjectHandler,
                                                        KV::ProjectHandling::KvProjectHandler>;
} // namespace KV::Lifecycle
