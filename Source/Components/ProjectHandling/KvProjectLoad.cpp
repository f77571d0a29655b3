#include "Components/ProjectHandling/KvProjectLoad.h"

#include "Components/FileHandlers/ProjectFiles/KvProjectLoadHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::ProjectHandling
{
using KV::StateMachine::KvPoster;
using KV::ThreadPool::JobLockMode;
using KV::ThreadPool::KvJobGroupId;
using KV::ThreadPool::KvThreadPoolJobLock;

KvProjectLoad::KvProjectLoad(KvProjectProcessing& processing, const KvEventLoadProject::SharedPtr& event)
    : m_processing(&processing), m_event(event)
{
}

void KvProjectLoad::tryFunction()
{
    // The load's own group stays free: the load handler runs its jobs there.
    KvThreadPoolJobLock job_lock(JobLockMode::CancelAndWaitForFinishedJobs,
                                 {KvJobGroupId::MasterThumbnailGeneration, KvJobGroupId::PreviewThumbnailGeneration},
                                 KV_SOURCE_LOCATION);
    // Not tied to this thread: the load handler's job fills the project on a
    // worker under this lock.
    KvProjectDataLock lock(LockFlags::AccessWrite | LockFlags::NoThreadIdAccounting, KV_SOURCE_LOCATION);

    m_processing->getProjectHandler().projectNew();

    KV::FileHandling::KvProjectLoadHandler load_handler(&m_processing->getProjectFileHandler());
    if (load_handler.load(m_event->getFile()))
    {
        loadSucceeded();
        return;
    }
    lock.getAccess().getProjectData().reset();
    loadFailed();
}

void KvProjectLoad::catchFunction(KV::ErrorHandling::CatchData&)
{
    loadFailed();
}

KV::ErrorHandling::FinallyInvocationData KvProjectLoad::getFinallyData()
{
    return KV::ErrorHandling::defaultFinallyData;
}

void KvProjectLoad::loadSucceeded()
{
    m_event->getFile().getParentDirectory().setAsCurrentWorkingDirectory();
    postFinished();

    const double used_capacity = KvProjectDataLock::getAccessWithoutLocking(AccessType::Write)
                                     .getProjectDataConst()
                                     .getSideRefConst(0)
                                     .getMetadataRefConst()
                                     .m_used_capacity.get();
    KV_ASSERT(used_capacity >= 0.0);
    // Only the first side decides whether the project had been laid out.
    if (used_capacity > 0.0)
        KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
            KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::LoadProject);
}

void KvProjectLoad::loadFailed()
{
    const auto job_lock = KvProjectProcessing::holdBackLoadAndThumbnailJobs(KV_SOURCE_LOCATION);
    postFinished();
    KvPoster::postEventAsync<KvEventNewProject>();
}

void KvProjectLoad::postFinished()
{
    if (m_finish_posted)
        return;
    m_finish_posted = true;
    KvProjectProcessing::postFinished();
}
} // namespace KV::ProjectHandling
