#pragma once

#include "Components/ProjectData/Typewrapper/ItemGroupId.h"
#include "Components/ProjectData/Typewrapper/KvNotificationChangeInfo.h"
#include "Utilities/RaiiBase.h"

namespace KV::Data
{
// While it lives, the changes its thread makes reach no client; when it ends
// it reports one group notification for the outermost group of the thread.
// Nested contexts therefore report once, for the outermost group.
class KvProjectDataGroupChangeContext : public Orlisk::Lib::Util::RaiiBase
{
public:
    explicit KvProjectDataGroupChangeContext(ItemGroupId group);
    // Never throws: a failing report is handled by the error handler.
    ~KvProjectDataGroupChangeContext() override;

    KvProjectDataGroupChangeContext(const KvProjectDataGroupChangeContext&) = delete;
    KvProjectDataGroupChangeContext& operator=(const KvProjectDataGroupChangeContext&) = delete;

private:
    KvNotificationChangeInfo m_change_info;
};
} // namespace KV::Data
