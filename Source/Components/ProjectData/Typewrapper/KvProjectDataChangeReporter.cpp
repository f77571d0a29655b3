/*
 * Links a reported change to the dispatcher: the constructor looks it up once and keeps a plain
 * pointer, which later reports through the same object use without another lookup.
 */
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeReporter.h"

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotificationDispatcher.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::Data
{
KvProjectDataChangeReporter::KvProjectDataChangeReporter()
    : m_dispatcher(InterfaceManager().getInterface<KvIProjectDataChangeNotificationDispatcher>())
{
}

void KvProjectDataChangeReporter::projectDataItemChanged(KvNotificationData::Ptr notification)
{
    m_dispatcher->projectDataItemChanged(notification);
}
} // namespace KV::Data
