#pragma once

#include "Infrastructure/ThreadPool/KvThreadPoolMessageBase.h"
#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::ThreadPool
{
class KvJobControlObject;

// Queue a message on the thread-pool message thread (found in the interface
// registry). None of them waits; the request takes effect on that thread.
void postThreadPoolMessage(const MessagePtr& message);
void postStartThreadPoolJob(const KvJobId& job_id);
void stopAllJobsOfGroup(KvJobGroupId job_group_id, const KvSourceLocationInfo& location);
// The end report of a job: a JobFinished message with a copy of the control object.
void postJobFinished(const KvJobControlObject& control_object);
// Whether the thread-pool message thread is registered and still handles
// messages; without it no end report is handled any more.
bool isThreadPoolMessageThreadRunning();
} // namespace KV::ThreadPool
