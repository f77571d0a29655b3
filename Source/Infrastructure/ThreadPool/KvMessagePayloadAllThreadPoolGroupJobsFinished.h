#pragma once

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"

#include <vector>

namespace KV::ThreadPool
{
// Sent when every job of a group has ended: the group, whether it was
// stopped, and the ids of all its jobs in the order they were added.
class KvMessagePayloadAllThreadPoolGroupJobsFinished
    : public KV::Messaging::KvMessagePayloadParameterTemplate<KvJobGroupId, bool, std::vector<KV::Util::KvUuid>>
{
public:
    KvMessagePayloadAllThreadPoolGroupJobsFinished(KvJobGroupId job_group_id, bool was_cancelled,
                                                   std::vector<KV::Util::KvUuid> job_ids)
        : KV::Messaging::KvMessagePayloadParameterTemplate<KvJobGroupId, bool, std::vector<KV::Util::KvUuid>>(
              job_group_id, was_cancelled, std::move(job_ids))
    {
    }

    KvJobGroupId getJobGroupId() const { return get<0>(); }
    bool wasCancelled() const { return get<1>(); }
    const std::vector<KV::Util::KvUuid>& getJobIds() const { return get<2>(); }

    std::string describe() const override
    {
        std::string text = "WasCancelled:";
        text += wasCancelled() ? "1" : "0";
        text += ", GroupId:" + getJobGroupIdName(getJobGroupId()) + ", JobIds:";
        for (const auto& id : getJobIds())
            text += KvThreadPoolLogging::getAbbreviatedJobId(id) + ", ";
        return text;
    }
};
} // namespace KV::ThreadPool
