#pragma once

#include "Infrastructure/StateMachine/KvEvent.h"
#include "Infrastructure/StateMachine/KvEventProjectProcessing.h"
#include "Infrastructure/ThreadPool/KvThreadPoolLocks.h"
#include "Utilities/KvSourceLocationInfo.h"

class KvProjectFileHandler;

namespace KV::ProjectHandling
{
class KvProjectHandler;

using KvEventNewProject = KV::StateMachine::KvEvent<StateMachineClient::EventId::NewProject>;
using KvEventLoadProject = KV::StateMachine::KvEventProjectProcessing<StateMachineClient::EventId::LoadProject>;
using KvEventSaveProject = KV::StateMachine::KvEventProjectProcessing<StateMachineClient::EventId::SaveProject>;

// New, load and save of the whole project, run on the state-machine thread
// inside the ProjectProcessing transitions. Each ends the processing state
// with exactly one ProjectProcessingDidFinish, failures included; failures
// reach the user as error records, never as questions.
class KvProjectProcessing
{
public:
    KvProjectProcessing(KvProjectHandler* project_handler, KvProjectFileHandler* project_file_handler);

    KvProjectProcessing(const KvProjectProcessing&) = delete;
    KvProjectProcessing& operator=(const KvProjectProcessing&) = delete;

    void handleEventProjectNew(KvEventNewProject::SharedPtr event);
    // True when the loaded project replaced the open one. On failure the
    // error has been reported and the open project is as it was.
    bool handleEventProjectLoad(KvEventLoadProject::SharedPtr event);
    // True when the bundle was written. On failure the error has been
    // reported, and the project must not count as saved.
    bool handleEventProjectSave(KvEventSaveProject::SharedPtr event);

    KvProjectHandler& getProjectHandler() const { return *m_project_handler; }
    KvProjectFileHandler& getProjectFileHandler() const { return *m_project_file_handler; }

    // The event that ends the processing state, also after a failure.
    static void postFinished();
    // Held while a failed load or save posts its end: running load and
    // thumbnail jobs are cancelled, new ones held back (not deleted).
    [[nodiscard]] static KV::ThreadPool::KvThreadPoolJobLock holdBackLoadAndThumbnailJobs(
        const KvSourceLocationInfo& location);

private:
    // Ends project processing once; after a failure with the load and
    // thumbnail groups held back meanwhile.
    void endSave(bool saved);

    KvProjectHandler* m_project_handler;
    KvProjectFileHandler* m_project_file_handler;
};
} // namespace KV::ProjectHandling
