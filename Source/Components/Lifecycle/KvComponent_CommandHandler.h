#pragma once

#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "UserInterface/Command/KvCommandHandler.h"

namespace KV::Lifecycle
{
// The table stays empty until the main component sets the commands up.
using KvComponent_CommandHandler =
    KvInterfaceComponent<KvComponentId::CommandHandler, KV::UI::KvICommandHandler, KV::UI::KvCommandHandler>;
} // namespace KV::Lifecycle
