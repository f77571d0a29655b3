#pragma once

#include "Infrastructure/ThreadPool/KvJobControlObject.h"

#include <JuceHeader.h>

#include <atomic>
#include <functional>
#include <optional>

namespace KV::ThreadPool
{
// One piece of long work run on a worker of the pool. Owned by its job group.
class KvJob : public juce::ThreadPoolJob
{
public:
    using JobFunctor = std::function<void(KvJobControlObject&)>;

    KvJob(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id, JobFunctor job_functor,
          JobFunctor run_finished_callback);
    ~KvJob() override = default;

    JobStatus runJob() override;

    KvJobControlObject& getControlObject() { return m_control_object; }
    const KvJobControlObject& getControlObject() const { return m_control_object; }
    KvJobGroupId getJobGroupId() const { return m_job_group_id; }
    bool hasStarted() const { return m_started.load(); }
    bool hasFinished() const { return m_finished.load(); }
    // The pool has handled the job's end report (or ended it without one).
    // Answers whether this call was the first: only that one calls the
    // job's finished callback.
    bool markEndReported() { return !m_end_reported.exchange(true); }
    bool isEndReported() const { return m_end_reported.load(); }

protected:
    // Without a functor of its own: for jobs that call a functor with parameters.
    KvJob(const juce::String& name, KvJobId job_id, KvJobGroupId job_group_id, JobFunctor run_finished_callback);

    // The common run: started flag, thread name, the call inside the try/catch
    // wrapper, the run-finished callback always, the logger's block slot released.
    JobStatus runJobWith(const char* function_text, int line, const std::function<void()>& call_functor,
                         bool log_finishing);

private:
    KvJobControlObject m_control_object;
    JobFunctor m_run_finished_callback;
    KvJobGroupId m_job_group_id;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_end_reported{false};
    JobFunctor m_job_functor;
};
} // namespace KV::ThreadPool
