#pragma once

#include "Infrastructure/Common/KvInterfaceComponent.h"
#include "Infrastructure/Messaging/KvMessaging.h"

namespace KV::Lifecycle
{
using KvComponent_Messaging = KvInterfaceComponent<KvComponentId::Messaging, KV::Messaging::KvIMessaging, KV::Messaging::KvMessaging>;
} // namespace KV::Lifecycle
