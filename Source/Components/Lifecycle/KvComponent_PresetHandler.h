#pragma once

#include "Components/Presets/detail/KvPresetHandler.h"
#include "Infrastructure/Common/KvInterfaceComponent.h"

namespace KV::Lifecycle
{
// The presets are loaded at run level Initializing, not by the constructor.
using KvComponent_PresetHandler =
    KvInterfaceComponent<KvComponentId::PresetHandler, KV::Preset::KvIPresetHandler, KV::Preset::KvPresetHandler>;
} // namespace KV::Lifecycle
