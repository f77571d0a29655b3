/*
 * Asks the pool to stop all jobs of one group and carries the source location given by the sender.
 */
#pragma once

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::ThreadPool
{
class KvMessagePayloadStopAllThreadPoolJobsOfGroup
    : public KV::Messaging::KvMessagePayloadParameterTemplate<KvJobGroupId, KvSourceLocationInfo>
{
public:
    KvMessagePayloadStopAllThreadPoolJobsOfGroup(KvJobGroupId job_group_id, const KvSourceLocationInfo& location)
        : KV::Messaging::KvMessagePayloadParameterTemplate<KvJobGroupId, KvSourceLocationInfo>(job_group_id, location)
    {
    }

    KvJobGroupId getJobGroupId() const { return get<0>(); }
    const KvSourceLocationInfo& getLocation() const { return get<1>(); }

    // The pool's handler acts on the group id alone; the location is there so that the message
    // text tells where the stop came from.
    std::string describe() const override
    {
        return " GroupId:" + getJobGroupIdName(getJobGroupId()) + ", Location:" + getLocation().getText();
    }
};
} // namespace KV::ThreadPool
