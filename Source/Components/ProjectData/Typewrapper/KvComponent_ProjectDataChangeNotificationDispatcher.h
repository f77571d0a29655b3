#pragma once

#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationDispatcher.h"
#include "Infrastructure/Common/KvInterfaceComponent.h"

namespace KV::Lifecycle
{
using KvComponent_ProjectDataChangeNotificationDispatcher =
    KvInterfaceComponent<KvComponentId::ProjectDataChangeNotificationDispatcher,
                         KV::Data::KvIProjectDataChangeNotificationDispatcher,
                         KV::Data::KvProjectDataChangeNotificationDispatcher>;
} // namespace KV::Lifecycle
