#pragma once

#include "Components/ProjectData/Typewrapper/KvNotificationData.h"

// The common interface of change-notification clients, the dispatcher and the
// reporter.
class KvIProjectDataChangeNotification
{
public:
    virtual ~KvIProjectDataChangeNotification() = default;
    virtual void projectDataItemChanged(KV::Data::KvNotificationData::Ptr notification) = 0;
};
