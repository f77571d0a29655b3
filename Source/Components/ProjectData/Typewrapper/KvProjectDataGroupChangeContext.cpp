/*
 * Brackets a group of changes on one thread: the constructor raises that thread's inhibition
 * count, and the destructor lowers it and, once nothing holds propagation back, sends a single
 * group notification. Construction and destruction must therefore happen on the same thread.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"

#include "Components/ProjectData/Typewrapper/KvNotificationData_Group.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeReporter.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"

namespace KV::Data
{
KvProjectDataGroupChangeContext::KvProjectDataGroupChangeContext(ItemGroupId group) : m_change_info(group)
{
    KvProjectDataChangePropagationInhibitor::enableChangePropagation(false, InhibitionType::CurrentThread);
}

KvProjectDataGroupChangeContext::~KvProjectDataGroupChangeContext()
{
    // The own inhibition has to go first, or it would block the report below. With two nested
    // contexts the count is 2: the inner end lowers it to 1 and returns, the outer end lowers it
    // to 0 and reports.
    KvProjectDataChangePropagationInhibitor::enableChangePropagation(true, InhibitionType::CurrentThread);
    // An outer context (or another inhibitor) still holds propagation back:
    // only the outermost context's report reaches the clients.
    if (!KvProjectDataChangePropagationInhibitor::isChangePropagationEnabled())
        return;
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        []() {
            KvProjectDataChangeReporter reporter;
            // m_change_info is destroyed only after this body, so the group id is read while it
            // still exists.
            reporter.projectDataItemChanged(std::make_shared<KvNotificationData_Group>(
                KvNotificationChangeInfo::getCurrentGroupId(), Orlisk::Typewrapper::ChangeSource::Assignment,
                Orlisk::Typewrapper::ChangeOptions::SendNotification));
        },
        KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
}
} // namespace KV::Data
