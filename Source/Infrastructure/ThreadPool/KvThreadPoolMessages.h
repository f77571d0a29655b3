#pragma once

// The concrete pool messages, one alias per message id.

#include "Infrastructure/ThreadPool/KvMessagePayloadAddThreadPoolJobNoParams.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadAddThreadPoolJobWithParams.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadStartThreadPoolJob.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadStopAllThreadPoolJobsOfGroup.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadThreadPoolJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessage.h"

namespace KV::ThreadPool
{
using KvTPMessageAddJobNoParam =
    KvMessage<KvMessageId::AddJobNoParam, KvMessagePayloadAddThreadPoolJobNoParams, KvMessageFlags<0>>;
using KvTPMessageAddJobWithParam =
    KvMessage<KvMessageId::AddJobWithParam, KvMessagePayloadAddThreadPoolJobWithParams, KvMessageFlags<0>>;
using KvTPMessageStartJob = KvMessage<KvMessageId::StartJob, KvMessagePayloadStartThreadPoolJob, KvMessageFlags<0>>;
using KvTPMessageJobFinished =
    KvMessage<KvMessageId::JobFinished, KvMessagePayloadThreadPoolJobControlObject, KvMessageFlags<0>>;
using KvTPMessageCancelAllJobsInGroup =
    KvMessage<KvMessageId::CancelAllJobsInGroup, KvMessagePayloadStopAllThreadPoolJobsOfGroup, KvMessageFlags<0>>;
using KvTPMessageCancelAllJobs = KvMessage<KvMessageId::CancelAllJobs, KvMessageEmptyPayload, KvMessageFlags<0>>;
} // namespace KV::ThreadPool
