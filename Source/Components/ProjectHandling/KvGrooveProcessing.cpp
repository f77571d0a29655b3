#include "Components/ProjectHandling/KvGrooveProcessing.h"

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangePropagationInhibitor.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/Common/KvApplicationState.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerInterface.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvPoster.h"
#include "Infrastructure/ThreadPool/KvMessagePayloadAddThreadPoolJobNoParams.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessagePosting.h"
#include "Infrastructure/ThreadPool/KvThreadPoolMessages.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Utilities/KvUuid.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace KV::ProjectHandling
{
using KV::Data::InhibitionType;
using KV::Data::KvProjectDataChangePropagationInhibitor;
using KV::SignalProcessing::KvGrooveProcessingHandler;
using KV::StateMachine::KvEvent;
using KV::StateMachine::KvEventGenerateGroove;
using KV::StateMachine::KvPoster;
using KV::ThreadPool::KvJobGroupId;
using EventId = StateMachineClient::EventId;
using Source = KvEventGenerateGroove::SourceOfGenerateGroove;

namespace
{
// Cancelled and waited for before a clear touches the data (the thumbnail
// jobs are held back by their job lock for the whole clear).
const KV::ThreadPool::JobGroupIdVector GroupsToCancelBeforeClear{KvJobGroupId::LoadProject,
                                                                 KvJobGroupId::SaveProjectBundle};

constexpr auto ClearPollInterval = std::chrono::milliseconds(100);

void postCancelGrooveProcessing()
{
    KvPoster::postEventAsync<KvEvent<EventId::CancelGrooveProcessing>>();
}
} // namespace

KvGrooveProcessing::KvGrooveProcessing()
    : m_thread_pool(InterfaceManager().getInterface<KV::ThreadPool::KvIThreadPool>()),
      m_project_state(InterfaceManager().getInterface<KvIProjectState>())
{
}

void KvGrooveProcessing::handleEventGenerateGroove(const KvEventGenerateGroove::SharedPtr& event)
{
    generateGroove(event->getSource());
}

void KvGrooveProcessing::handleEventClearGroove()
{
    clearGroove(EventId::GrooveProcessingDidFinish);
}

void KvGrooveProcessing::handleEventCancelGrooveProcessing()
{
    clearGroove(EventId::GrooveProcessingDidCancel);
}

void KvGrooveProcessing::generateGroove(Source source)
{
    KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [this, source]
        {
            KvProjectDataChangePropagationInhibitor::disableChangePropagation(InhibitionType::ApplicationWide);
            // The handler holds back the thumbnail jobs until it has its write lock.
            m_groove_processing_handler.start([this, source](KvGrooveProcessingHandler::FinishState state)
                                              { grooveFinished(state, source); },
                                              source == Source::LostSides);
        },
        [](KV::ErrorHandling::CatchData&)
        {
            KvProjectDataChangePropagationInhibitor::enableChangePropagationAgain(InhibitionType::ApplicationWide);
            postCancelGrooveProcessing();
        },
        KV::ErrorHandling::FinallyInvocationData());
}

void KvGrooveProcessing::grooveFinished(KvGrooveProcessingHandler::FinishState state, Source source)
{
    KvProjectDataChangePropagationInhibitor::enableChangePropagationAgain(InhibitionType::ApplicationWide);
    // Sides whose data was lost are made again as they were: the project's
    // state stays as it is, and a run that did not end leaves the other
    // sides' grooves alone (a lost side stays lost, for the next try).
    if (source == Source::LostSides)
    {
        if (state == KvGrooveProcessingHandler::FinishState::SuccessfulFinished)
            KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidFinish>>();
        else
            KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidCancel>>();
        return;
    }
    if (state != KvGrooveProcessingHandler::FinishState::SuccessfulFinished)
    {
        postCancelGrooveProcessing();
        return;
    }
    // A groove the load asked for belongs to the project as saved, and a run
    // that found everything up to date changed nothing.
    if (source != Source::LoadProject && m_groove_processing_handler.madeAnything())
        m_project_state->removeFlag(ProjectStateFlags::IsSaved);
    m_project_state->addFlag(ProjectStateFlags::HasGrooveData);
    m_project_state->addFlag(ProjectStateFlags::HasAnalysisData);
    m_project_state->addFlag(ProjectStateFlags::HasPreviewData);
    m_project_state->removeFlag(ProjectStateFlags::GrooveNeedsUpdate);
    m_project_state->removeFlag(ProjectStateFlags::AnalysisNeedsUpdate);
    m_project_state->removeFlag(ProjectStateFlags::PreviewNeedsUpdate);
    KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidFinish>>();
}

void KvGrooveProcessing::clearGroove(EventId event_to_post)
{
    m_thread_pool->cancelAndWaitForFinishedJobs({KvJobGroupId::GrooveProcessing}, KV_SOURCE_LOCATION);
    // Before the write lock, and held until the clear has ended: no thumbnail
    // job reads a preview buffer while the clear replaces it.
    const auto job_lock = KV::Waveform::KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
    m_thread_pool->cancelAndWaitForFinishedJobs(GroupsToCancelBeforeClear, KV_SOURCE_LOCATION);

    // Not tied to this thread: the clear job writes the sides on a worker under it.
    const KvProjectDataLock lock(LockFlags::AccessWrite | LockFlags::NoThreadIdAccounting, KV_SOURCE_LOCATION);
    runClearJob();

    if (event_to_post != EventId::GrooveProcessingDidCancel && event_to_post != EventId::GrooveProcessingDidFinish)
    {
        KV::ErrorHandling::KvErrorHandlerInterface::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Internal::UndefinedEntity>(
            KV_SOURCE_LOCATION);
        return;
    }
    for (const auto flag : {ProjectStateFlags::HasGrooveData, ProjectStateFlags::HasAnalysisData,
                            ProjectStateFlags::HasPreviewData, ProjectStateFlags::GrooveNeedsUpdate,
                            ProjectStateFlags::AnalysisNeedsUpdate, ProjectStateFlags::PreviewNeedsUpdate})
        m_project_state->removeFlag(flag);
    if (event_to_post == EventId::GrooveProcessingDidFinish)
        KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidFinish>>();
    else
        KvPoster::postEventAsync<KvEvent<EventId::GrooveProcessingDidCancel>>();
}

void KvGrooveProcessing::runClearJob()
{
    // Shared with the pool's end report, which may come after a refused job too.
    auto done = std::make_shared<std::atomic<bool>>(false);
    const KV::Util::KvUuid job_id;
    KV::ThreadPool::postThreadPoolMessage(KV::ThreadPool::KvTPMessageAddJobNoParam::create(
        KV::ThreadPool::KvMessagePayloadAddThreadPoolJobNoParams(
            "Clear groove", job_id, KvJobGroupId::ClearGroove,
            [this](KV::ThreadPool::KvJobControlObject& job_control) { clearGrooveJobCallback(job_control); },
            [done](KV::ThreadPool::KvJobControlObject&) { *done = true; })));
    KV::ThreadPool::postStartThreadPoolJob(job_id);

    // Quitting ends the wait: the pool's threads are going.
    while (!done->load() && !KV::Main::KvApplicationState::isShuttingDown())
        std::this_thread::sleep_for(ClearPollInterval);
}

void KvGrooveProcessing::clearGrooveJobCallback(KV::ThreadPool::KvJobControlObject& job_control)
{
    auto& project = KvProjectDataLock::getAccessWithoutLocking(AccessType::Write).getProjectData();
    const int sides = project.getNumSides();
    if (sides == 0)
        return;
    const int step = 30 / sides;
    int progress = 0;
    for (auto& side : project.getSidesRef())
    {
        side.clearGrooveData();
        side.getAnalysisBufferRef().clear();
        side.clearIssues();
        side.getMetadataRef().m_used_capacity.set(0.0, Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                                  Orlisk::Typewrapper::ChangeSource::Setter);
        progress += step;
        job_control.setProgressValue(progress);
    }
}
} // namespace KV::ProjectHandling
