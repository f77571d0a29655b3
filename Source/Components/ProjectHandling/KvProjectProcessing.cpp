/*
 * Carries out new, load and save of the whole project, each inside the try/catch wrapper so that a
 * failure still ends the processing state. New changes the project directly under the locks. Load
 * hands its work to a KvProjectLoad, which posts the end itself. Save writes the bundle first and
 * leaves the end to endSave, which holds load and thumbnail jobs back if the save failed.
 */
#include "Components/ProjectHandling/KvProjectProcessing.h"

#include "Components/AudioThumbnail/KvAudioThumbnail.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectFileHandler.h"
#include "Components/FileHandlers/ProjectFiles/KvProjectSaveHandler.h"
#include "Components/ProjectHandling/KvProjectHandler.h"
#include "Components/ProjectHandling/KvProjectLoad.h"
#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"
#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/StateMachine/KvPoster.h"

#include <memory>

namespace KV::ProjectHandling
{
using KV::ErrorHandling::CatchData;
using KV::ErrorHandling::FinallyInvocationData;
using KV::ErrorHandling::KvTryCatchWrapper;
using KV::ThreadPool::JobLockMode;
using KV::ThreadPool::KvJobGroupId;
using KV::ThreadPool::KvThreadPoolJobLock;

KvProjectProcessing::KvProjectProcessing(KvProjectHandler* project_handler, KvProjectFileHandler* project_file_handler)
    : m_project_handler(project_handler), m_project_file_handler(project_file_handler)
{
}

void KvProjectProcessing::postFinished()
{
    KV::StateMachine::KvPoster::postEventAsync<
        KV::StateMachine::KvEvent<StateMachineClient::EventId::ProjectProcessingDidFinish>>();
}

// The jobs stay held back only as long as the returned lock lives, so a caller must keep it in a
// named variable until its end event is posted.
KvThreadPoolJobLock KvProjectProcessing::holdBackLoadAndThumbnailJobs(const KvSourceLocationInfo& location)
{
    return KvThreadPoolJobLock(JobLockMode::CancelAndWaitForFinishedJobs,
                               {KvJobGroupId::LoadProject, KvJobGroupId::MasterThumbnailGeneration,
                                KvJobGroupId::PreviewThumbnailGeneration},
                               location);
}

void KvProjectProcessing::handleEventProjectNew(KvEventNewProject::SharedPtr)
{
    KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [this]
        {
            {
                // The thumbnail job lock before the write lock, as every action that changes sides takes them.
                const auto job_lock = KV::Waveform::KvAudioThumbnail::holdBackJobs(KV_SOURCE_LOCATION);
                KvProjectDataLock lock(LockFlags::AccessWrite, KV_SOURCE_LOCATION);
                m_project_handler->projectNew();
            }
            // Posted after the inner scope has released both locks, so whatever reacts to the
            // event does not find them still held here.
            postFinished();
        },
        [](CatchData&) { postFinished(); }, FinallyInvocationData());
}

bool KvProjectProcessing::handleEventProjectLoad(KvEventLoadProject::SharedPtr event)
{
    const auto load = std::make_shared<KvProjectLoad>(*this, event);
    KvTryCatchWrapper::tryCatchFinally(KV_SOURCE_LOCATION, *load);
    // This can be true even when a later step of the load raised: the flag is set as soon as the
    // new project has taken over, before the follow-up work.
    return load->hasLoaded();
}

bool KvProjectProcessing::handleEventProjectSave(KvEventSaveProject::SharedPtr event)
{
    bool saved = false;
    KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [this, &event, &saved]
        {
            KV::FileHandling::KvProjectSaveHandler save_handler(m_project_file_handler);
            saved = save_handler.saveProjectBundle(event->getFile());
            // This leaves only the lambda; endSave below still runs and posts the end.
            if (!saved)
                return;
            // An empty event file saves to the project's own bundle.
            const juce::File saved_file =
                event->getFile() == juce::File() ? m_project_file_handler->getProjectFile() : event->getFile();
            saved_file.getParentDirectory().setAsCurrentWorkingDirectory();
        },
        [&saved](CatchData&) { saved = false; }, FinallyInvocationData());
    // Outside the wrapper above, so that success, a refused save and an exception all come through
    // here and the end is posted in one place.
    endSave(saved);
    return saved;
}

// The flag is set after the post, not before it: if taking the job lock or the post itself raises,
// the catch branch sees false and posts the end then.
void KvProjectProcessing::endSave(bool saved)
{
    bool finish_posted = false;
    KvTryCatchWrapper::tryCatchFinally(
        KV_SOURCE_LOCATION,
        [saved, &finish_posted]
        {
            if (saved)
            {
                postFinished();
                finish_posted = true;
                return;
            }
            // A load or thumbnail job must not start on the project whose save failed
            // before the machine has left project processing.
            const auto job_lock = holdBackLoadAndThumbnailJobs(KV_SOURCE_LOCATION);
            // Posted while job_lock is still in scope; it is released when the lambda returns.
            postFinished();
            finish_posted = true;
        },
        [&finish_posted](CatchData&)
        {
            if (!finish_posted)
                postFinished();
        },
        FinallyInvocationData());
}
} // namespace KV::ProjectHandling
