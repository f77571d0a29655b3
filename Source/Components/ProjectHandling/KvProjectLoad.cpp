#include "Components/ProjectHandling/KvProjectLoad.h"

#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectLoadHandler.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectHandling/KvProjectHandler.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvEventGenerateGroove.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Utilities/FinalAction.h"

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

    // The open project stays live: the bundle goes into a working directory
    // of its own and is read into fresh records, taken over only at the end.
    KvProjectFileHandler& files = m_processing->getProjectFileHandler();
    files.beginLoad();
    // However the load ends short of that, exceptions included, the open
    // project's files are current again before the lock is released.
    const auto keep_open_project = Orlisk::Lib::Util::finally([&files] { files.abandonLoad(); });

    KV::FileHandling::KvProjectLoadHandler load_handler(&files);
    // A load the application stopped waiting for may still have completed.
    const bool read = load_handler.load(m_event->getFile());
    if (read && !files.isLoadPending())
    {
        m_loaded = true;
        loadSucceeded();
        return;
    }
    files.abandonLoad();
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
    // The loaded project may have fewer sides than the one it replaced.
    m_processing->getProjectHandler().setCurrentSideIndex(0);
    m_event->getFile().getParentDirectory().setAsCurrentWorkingDirectory();
    postFinished();

    const double used_capacity = KvProjectDataLock::getAccessWithoutLocking(AccessType::Write)
                                     .getProjectDataConst()
                                     .getSideRefConst(0)
                                     .getMetadataRefConst()
                                     .m_used_capacity.get();
    // Only the first side decides whether the project had been laid out: a
    // layout sets its used capacity, a cleared groove 0. The capacity is
    // reckoned from the lead-in's nominal end, which the lead-in's pitch ramp
    // ends a few hundredths of a millimetre outside: a program shorter than
    // that leaves it a little below 0, and is laid out as well.
    if (used_capacity != 0.0)
        KvPoster::postEventAsync<KV::StateMachine::KvEventGenerateGroove>(
            KV::StateMachine::KvEventGenerateGroove::SourceOfGenerateGroove::LoadProject);
}

void KvProjectLoad::loadFailed()
{
    // The open project stays; nothing follows the end of processing.
    const auto job_lock = KvProjectProcessing::holdBackLoadAndThumbnailJobs(KV_SOURCE_LOCATION);
    postFinished();
}

void KvProjectLoad::postFinished()
{
    if (m_finish_posted)
        return;
    m_finish_posted = true;
    KvProjectProcessing::postFinished();
}
} // namespace KV::ProjectHandling
