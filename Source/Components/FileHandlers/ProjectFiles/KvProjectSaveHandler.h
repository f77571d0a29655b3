#pragma once

#include <JuceHeader.h>

#include <memory>

#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"

class KvProjectFileHandler;

namespace KV::ThreadPool
{
class KvIThreadPool;
}

namespace KV::FileHandling
{
// Writes the current project into a bundle: the JSON members into the
// working directory on the caller's thread, then the zip of the directory as
// one job of group SaveProjectBundle (or on the caller's thread when
// configuration item 10 is off), under the project-data read lock it takes
// itself. One handler serves one save.
class KvProjectSaveHandler
{
public:
    explicit KvProjectSaveHandler(KvProjectFileHandler* projectFileHandler);
    // Makes sure the zip job no longer reaches the file handler.
    ~KvProjectSaveHandler();

    KvProjectSaveHandler(const KvProjectSaveHandler&) = delete;
    KvProjectSaveHandler& operator=(const KvProjectSaveHandler&) = delete;

    // The whole save into `file` (the last bundle when empty). Call it holding
    // no project-data lock. True when the bundle was written; false when the
    // zip job failed, was not run, or the application began to quit. A track
    // whose master file is missing or unreadable (checked before anything is
    // written), a failure while writing the members, and in the direct mode a
    // failed zip, leave by exception. A failed save keeps the previous bundle.
    bool saveProjectBundle(juce::File file);

    // Shared with the zip job and its finished callback.
    struct State;

private:
    void saveBundleThreaded();
    void startSaveProjectBundleJob();

    KV::ThreadPool::KvIThreadPool* m_thread_pool = nullptr;
    std::shared_ptr<State> m_state;
    KV::ThreadPool::KvJobId m_save_job_id;
};
} // namespace KV::FileHandling
