#pragma once

#include "Components/Lifecycle/KvInterfaceComponent.h"
#include "Components/ProjectHandling/KvProjectState.h"

namespace KV::Lifecycle
{
using KvComponent_ProjectState = KvInterfaceComponent<KvComponentId::ProjectState, KV::ProjectHandling::KvIProjectState,
                                                      KV::ProjectHandling::KvProjectState>;
} // namespace KV::Lifecycle
