/*
 * Joining a group goes straight to the one handler instance, while a change is either dropped or
 * wrapped in a shared notification and handed to a reporter that lives only for that call.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeSupport.h"

#include "Components/ProjectData/Typewrapper/KvNotificationData_Item.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeReporter.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataItemGroupHandler.h"

namespace KV::Data
{
void addProjectDataItemToCurrentGroup(ItemId item_id)
{
    KvProjectDataItemGroupHandler::getInstance().addItemToCurrentGroup(item_id);
}

// The options are passed on inside the notification but not tested here, so even None reaches the
// reporter; WrapperBase::set makes that test before it calls changed.
void reportProjectDataItemChange(ItemId item_id, Orlisk::Typewrapper::ChangeOptions options,
                                 Orlisk::Typewrapper::ChangeSource source)
{
    // Held back on this thread: the dispatcher would call nobody.
    if (!KvProjectDataChangePropagationInhibitor::isChangePropagationEnabled())
        return;
    KvProjectDataChangeReporter reporter;
    KvNotificationData::Ptr notification = std::make_shared<KvNotificationData_Item>(item_id, source, options);
    reporter.projectDataItemChanged(notification);
}
} // namespace KV::Data
