#pragma once

#include <JuceHeader.h>

#include <atomic>

namespace KV::ExceptionHandling
{
// Installs the application's crash callback for the fatal signals. The
// callback is set once by the start-up sequence; until then (and in tests)
// installing does nothing, so sanitizers and death tests keep their own
// signal handling.
class KvExceptionHandler
{
public:
    using CrashCallback = void (*)(void*);

    static void setCrashCallback(CrashCallback callback) { m_crash_callback = callback; }

    // Process-wide; may be repeated on every thread that is named.
    static void registerThreadExceptionHandler()
    {
        if (auto* callback = m_crash_callback.load())
            juce::SystemStats::setApplicationCrashHandler(callback);
    }

private:
    static inline std::atomic<CrashCallback> m_crash_callback{nullptr};
};
} // namespace KV::ExceptionHandling
