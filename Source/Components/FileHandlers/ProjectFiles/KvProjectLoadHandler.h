#pragma once

#include <JuceHeader.h>

#include <memory>

#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"

class KvProjectFileHandler;

namespace KV::FileHandling
{
// Turns a project bundle into the current project: unzips it into the
// working directory and reads the project file there, each step one job of
// group LoadProject, with the progress window kept open over both. `load`
// blocks until both steps have ended and answers whether they succeeded.
//
// The caller holds the project-data write lock and has given the file
// handler a fresh working directory. One handler serves one load.
class KvProjectLoadHandler
{
public:
    explicit KvProjectLoadHandler(KvProjectFileHandler* projectFileHandler);
    // Makes sure no job of this handler reaches the file handler any more.
    ~KvProjectLoadHandler();

    KvProjectLoadHandler(const KvProjectLoadHandler&) = delete;
    KvProjectLoadHandler& operator=(const KvProjectLoadHandler&) = delete;

    // False when a step failed (reported to the user by the step), was not
    // run by the pool, or the application began to quit while waiting.
    bool load(juce::File projectFile);

    // What the handler shares with its jobs and their finished callbacks, so
    // that a callback arriving after the handler is gone finds live state.
    struct State;

private:
    void addKeepProgressBarOpenThread();
    void unzipProjectBundle(juce::File file);
    void loadProjectConfigFile();
    void startUnzipProjectBundleJob();
    void startLoadProjectConfigFileJob();
    // Waits until the step's job has ended; false when it did not succeed.
    bool waitForStep(int step) const;

    std::shared_ptr<State> m_state;
    KV::ThreadPool::KvJobId m_unzip_job_id;
    KV::ThreadPool::KvJobId m_config_job_id;
    KV::ThreadPool::KvJobId m_keep_open_job_id;
};
} // namespace KV::FileHandling
