#pragma once

#include "Components/ProjectData/Typewrapper/KvIProjectDataChangeNotification.h"

namespace KV::Data
{
class KvIProjectDataChangeNotificationDispatcher;

// Lives for one reported change: finds the dispatcher in the interface
// registry when made (throwing when none is registered) and hands the
// notification to it.
class KvProjectDataChangeReporter : public KvIProjectDataChangeNotification
{
public:
    KvProjectDataChangeReporter();
    ~KvProjectDataChangeReporter() override = default;

    KvProjectDataChangeReporter(const KvProjectDataChangeReporter&) = delete;
    KvProjectDataChangeReporter& operator=(const KvProjectDataChangeReporter&) = delete;

    void projectDataItemChanged(KvNotificationData::Ptr notification) override;

private:
    KvIProjectDataChangeNotificationDispatcher* m_dispatcher;
};
} // namespace KV::Data
