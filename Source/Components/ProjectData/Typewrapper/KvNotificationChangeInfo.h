#pragma once

#include "Components/ProjectData/Typewrapper/ItemGroupId.h"
#include "Components/ProjectData/Typewrapper/KvNotificationAction.h"
#include "Components/ProjectData/Typewrapper/KvNotificationDomain.h"
#include "Utilities/RaiiBase.h"

namespace KV::Data
{
// Scoped marker of the context of the changes a thread makes: the action that
// every notification created on this thread while it lives carries, or the
// group of the thread's outermost group change. All its state is the calling
// thread's own.
class KvNotificationChangeInfo : public Orlisk::Lib::Util::RaiiBase
{
public:
    explicit KvNotificationChangeInfo(KvNotificationAction action);
    explicit KvNotificationChangeInfo(ItemGroupId group);
    ~KvNotificationChangeInfo() override;

    KvNotificationChangeInfo(const KvNotificationChangeInfo&) = delete;
    KvNotificationChangeInfo& operator=(const KvNotificationChangeInfo&) = delete;

    static KvNotificationAction getCurrentAction();
    static KvNotificationDomain getCurrentDomain();
    static ItemGroupId getCurrentGroupId();

    static constexpr KvNotificationAction m_default_action = KvNotificationAction::ProjectData_General;

private:
    bool m_group_id_set = false;
    bool m_action_pushed = false;
};
} // namespace KV::Data
