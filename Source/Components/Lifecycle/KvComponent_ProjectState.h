#pragma once

#include "Components/ProjectHandling/KvProjectState.h"
#include "Infrastructure/Common/KvInterfaceComponent.h"

namespace KV::Lifecycle
{
using KvComponent_ProjectState = KvInterfaceComponent<KvComponentId::ProjectState, KV::ProjectHandling::KvIProjectState,
                                                      KV::ProjectHandling::KvProjectState>;
} // namespace KV::Lifecycle
