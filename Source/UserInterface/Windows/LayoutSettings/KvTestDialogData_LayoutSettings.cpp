#include "UserInterface/Windows/LayoutSettings/KvTestDialogData_LayoutSettings.h"

#include "Infrastructure/Threading/KvMainThreadTask.h"
#include "Utilities/Singleton.h"

namespace KV::UI
{
void KvTestDialogData_LayoutSettings::apply()
{
    KV::Threading::KvMainThreadTask::TaskData task(
        [] { Orlisk::Lib::Util::Singleton<KvTestDialogData_LayoutSettings>::getInstance().m_apply_function(); });
    KV::Threading::KvMainThreadTask::call(task, KV_SOURCE_LOCATION, KV::Threading::MainThreadTaskFlags::NonBlocking);
}
} // namespace KV::UI
