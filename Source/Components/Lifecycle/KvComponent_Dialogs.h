#pragma once

#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "UserInterface/Common/KvDialogs.h"

namespace KV::Lifecycle
{
// Destroying the launcher deletes the windows it keeps.
using KvComponent_Dialogs = KvInterfaceComponent<KvComponentId::Dialogs, KV::UI::KvIDialogs, KV::UI::KvDialogs>;
} // namespace KV::Lifecycle
