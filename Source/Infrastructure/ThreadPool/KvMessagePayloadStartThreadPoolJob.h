/*
 * Asks the pool to start a job that was added before; the id is the one given in the add message,
 * which must be handled first, or the pool finds no job and logs a warning.
 */
#pragma once

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLogging.h"

namespace KV::ThreadPool
{
class KvMessagePayloadStartThreadPoolJob : public KV::Messaging::KvMessagePayloadParameterTemplate<KV::Util::KvUuid>
{
public:
    explicit KvMessagePayloadStartThreadPoolJob(const KvJobId& job_id)
        : KV::Messaging::KvMessagePayloadParameterTemplate<KV::Util::KvUuid>(job_id)
    {
    }

    const KvJobId& getJobId() const { return get<0>(); }

    std::string describe() const override
    {
        return " JobId: " + KvThreadPoolLogging::getAbbreviatedJobId(getJobId());
    }
};
} // namespace KV::ThreadPool
