#pragma once

#include "Infrastructure/ThreadPool/KvIProgressConsumer.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"
#include "Utilities/KvSourceLocationInfo.h"

#include <functional>
#include <memory>
#include <string>

namespace KV::ThreadPool
{
// The thread pool as its clients see it; these calls run on the caller's thread.
class KvIThreadPool : public Interfaceable, public InterfaceClass<KvIThreadPool>
{
public:
    ~KvIThreadPool() override = default;

    // Makes and starts a job in the group. Returns its id, or the null id when
    // the pool refused the job (its finished callback is then called with the
    // job marked finished and cancelled, so nobody waits for it).
    virtual KvJobId launchJob(const std::string& name, std::function<void()> job, KvJobGroupId group,
                              std::function<void(KvJobControlObject&)> finished) = 0;
    virtual bool hasJobGroup(KvJobGroupId group) = 0;
    virtual bool hasDeferredJobs() = 0;
    virtual void setThreadPriority(JuceThreadPriority priority) = 0;
    // Stops every group and waits until none is left; then reports the worker
    // threads finished to the shutdown synchroniser.
    virtual void cancelAllAndWaitForFinishedJobs() = 0;
    virtual void cancelAndWaitForFinishedJobs(const JobGroupIdVector& groups, const KvSourceLocationInfo& location) = 0;
    // Holds back job starts of the groups; with deleteAddedJobs, jobs of these
    // groups added from now on are deleted (counted per group).
    virtual void inhibitJobGroupStart(const JobGroupIdVector& groups, bool deleteAddedJobs) = 0;
    // Lifts one hold of each group (and its deletion, when deleteAddedJobs
    // matches the hold) and starts the deferred jobs that are free again.
    virtual void uninhibitJobGroupStart(const JobGroupIdVector& groups, bool deleteAddedJobs = false) = 0;
    virtual void addProgressConsumer(const std::shared_ptr<KvIProgressConsumer>& consumer, KvJobGroupId group) = 0;
    virtual void removeProgressConsumer(const std::shared_ptr<KvIProgressConsumer>& consumer, KvJobGroupId group) = 0;
    virtual void setJobProgressValue(const KvJobId& job_id, double value) = 0;
    virtual void logStatus() = 0;
};
} // namespace KV::ThreadPool
