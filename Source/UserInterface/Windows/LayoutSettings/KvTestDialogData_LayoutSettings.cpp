#include "UserInterface/Windows/LayoutSettings/KvTestDialogData_LayoutSettings.h"

#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/Singleton.h"

namespace KV::UI
{
bool KvTestDialogData_LayoutSettings::isApplicationQuitting()
{
    InterfaceManager interfaces;
    return !interfaces.hasInterface<KvMessageHandlerInterfaceBase>()
           || interfaces.getInterface<KvMessageHandlerInterfaceBase>()->isQuitMessagePosted();
}

void KvTestDialogData_LayoutSettings::apply()
{
    // Once the application quits there is no dialog left to apply, and a
    // task posted to the ending loop would only be reported as lost.
    if (isApplicationQuitting())
        return;
    KV::Threading::KvMainThreadTask::TaskData task(
        [] { Orlisk::Lib::Util::Singleton<KvTestDialogData_LayoutSettings>::getInstance().m_apply_function(); });
    KV::Threading::KvMainThreadTask::call(task, KV_SOURCE_LOCATION, KV::Threading::MainThreadTaskFlags::NonBlocking);
}
} // namespace KV::UI
