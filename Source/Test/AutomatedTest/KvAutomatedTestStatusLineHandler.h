#pragma once

#include <atomic>

namespace KV::Test
{
// The progress field of the self-test status line; -1 shows no progress.
class KvAutomatedTestStatusLineHandler
{
public:
    static void resetProgress() { m_progress = 0.0; }
    static void setProgress(double progress) { m_progress = progress; }
    static void stopProgress() { m_progress = -1.0; }
    static double getProgress() { return m_progress.load(); }

private:
    static inline std::atomic<double> m_progress{-1.0};
};
} // namespace KV::Test
