/*
 * Turns requests to the thread pool into typed messages and hands them to the message thread,
 * which is looked up in the interface registry on each call.
 */
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"

#include "Infrastructure/ThreadPool/KvIThreadPoolMessageThread.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "InterfaceManagement/InterfaceManager.h"

namespace KV::ThreadPool
{
void postThreadPoolMessage(const MessagePtr& message)
{
    // The lookup result is used directly, so the message thread has to be registered before
    // anything is posted.
    InterfaceManager().getInterface<KvIThreadPoolMessageThread>()->queueMessage(message);
}

void postStartThreadPoolJob(const KvJobId& job_id)
{
    postThreadPoolMessage(KvTPMessageStartJob::create(KvMessagePayloadStartThreadPoolJob(job_id)));
}

void stopAllJobsOfGroup(KvJobGroupId job_group_id, const KvSourceLocationInfo& location)
{
    postThreadPoolMessage(
        KvTPMessageCancelAllJobsInGroup::create(KvMessagePayloadStopAllThreadPoolJobsOfGroup(job_group_id, location)));
}

void postJobFinished(const KvJobControlObject& control_object)
{
    postThreadPoolMessage(KvTPMessageJobFinished::create(KvMessagePayloadThreadPoolJobControlObject(control_object)));
}

bool isThreadPoolMessageThreadRunning()
{
    InterfaceManager registry;
    // Asked first, so a thread that is not registered yields false instead of a lookup without a
    // result.
    if (!registry.hasInterface<KvIThreadPoolMessageThread>())
        return false;
    auto* thread = registry.getInterface<KvIThreadPoolMessageThread>();
    // A thread asked to stop counts as not running even before its function has returned.
    return !thread->isStopRequested() && !thread->hasThreadFinished();
}
} // namespace KV::ThreadPool
