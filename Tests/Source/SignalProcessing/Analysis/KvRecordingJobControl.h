#pragma once

#include <functional>
#include <vector>

#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Utilities/KvUuid.h"

namespace KV::Test
{
// A job control object outside any pool that records every progress report
// and can act on it (for example ask the job to stop at a given progress).
struct KvRecordingJobControl
{
    KvRecordingJobControl()
    {
        job.m_progress_callback = [this](KV::ThreadPool::KvJobControlObject& control) {
            reports.push_back(control.m_progress_value.load());
            if (on_report)
                on_report(control);
        };
    }
    KvRecordingJobControl(const KvRecordingJobControl&) = delete;
    KvRecordingJobControl& operator=(const KvRecordingJobControl&) = delete;

    // Every report raised the value: none was cut at the maximum.
    bool reportsRiseStrictly() const
    {
        for (std::size_t i = 1; i < reports.size(); ++i)
            if (reports[i] <= reports[i - 1])
                return false;
        return true;
    }

    // Asks the job to stop once its progress reaches the value.
    void stopAtProgress(int value)
    {
        on_report = [value](KV::ThreadPool::KvJobControlObject& control) {
            if (control.m_progress_value.load() >= value)
                control.m_cancelled = true;
        };
    }

    KV::ThreadPool::KvJobControlObject job{nullptr, KV::Util::KvUuid(), KV::ThreadPool::KvJobGroupId::GrooveProcessing};
    std::vector<int> reports;
    std::function<void(KV::ThreadPool::KvJobControlObject&)> on_report;
};
} // namespace KV::Test
