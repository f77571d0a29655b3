#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "Components/TextTranslationHandler/KvTextTranslationTypes.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"
#include "Threading/WakeUpSignal.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::FileHandling
{
// What the load and save handlers share about their pool jobs: queueing
// them, hiding the progress window's cancel button, waiting, and the timing
// line's number.
class KvProjectFileJobs
{
public:
    using Callback = KV::ThreadPool::KvJobControlObject::Callback;

    // Queues AddJobNoParam for a job that is added, not started.
    static void postAddJob(const juce::String& name, const KV::ThreadPool::KvJobId& job_id,
                           KV::ThreadPool::KvJobGroupId group, Callback body, Callback finished);
    // Posts ProgressBarSetCancelFunctor without a function and with the button hidden.
    static void postNoCancel();
    // Waits until `ended` holds (set by the job's finished callback, which
    // the pool calls on every path: run, refused, stopped), the pool's
    // message thread no longer handles end reports, or the application
    // begins to quit, running `between` before each pause; answers whether it
    // ended because `ended` held. Whoever sets what `ended` reads calls
    // notifyEnded() right after; the other ends are looked at every 200 ms.
    static bool waitUntil(const std::function<bool()>& ended, const KvSourceLocationInfo& location,
                          const std::function<void()>& between = [] {});
    // Wakes every waitUntil to test its end again.
    static void notifyEnded();
    // The job name shown in the progress window.
    static juce::String jobName(const KV::Resources::TextKey& key);
    // Seconds cut toward zero to whole units of `unit` seconds, formatted as "%g".
    static std::string formatElapsed(double seconds, double unit);

    // The pause between two looks at the message thread and the quit; for tests.
    static void setPollStep(std::chrono::milliseconds step);
    static constexpr int PollMilliseconds = 200;

private:
    static inline std::atomic<int> s_poll_step_ms{PollMilliseconds};
    static Orlisk::Lib::Threading::WakeUpSignal& endedSignal();
};
} // namespace KV::FileHandling
