#pragma once

#include "Components/Lifecycle/KvInterfaceComponent.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationDispatcher.h"

namespace KV::Lifecycle
{
using KvComponent_ProjectDataChangeNotificationDispatcher =
    KvInterfaceComponent<KvComponentId::ProjectDataChangeNotificationDispatcher,
                         KV::Data::KvIProjectDataChangeNotificationDispatcher,
                         KV::Data::KvProjectDataChangeNotificationDispatcher>;
} // namespace KV::Lifecycle
