#pragma once

#include <functional>

#include "Exceptions/SourceLocationInfo.h"
#include "Threading/WakeUpSignal.h"

namespace Orlisk::Lib::Threading
{
// Polls a condition until it turns false or the time limit passes. The
// elapsed time counts the nominal pauses only. Reaching the limit is not
// reported; the caller tests its condition again. Given a wake-up signal, a
// pause ends as soon as the signal is notified and the condition is tested
// again at once; the pause then only bounds how late a check that nobody
// notifies is seen, and the time limit counts the time really waited.
class WaitForAnotherThread
{
public:
    // condition: true while waiting must go on. timeout_ms <= 0 waits without limit.
    WaitForAnotherThread(std::function<bool()> condition, SourceLocationInfo location, int sleep_ms, int timeout_ms);
    WaitForAnotherThread(std::function<bool()> condition, SourceLocationInfo location, int sleep_ms, int timeout_ms,
                         const WakeUpSignal& wake_up);

    void wait(std::function<void()> action = [] {});

private:
    std::function<bool()> m_condition;
    SourceLocationInfo m_location;
    int m_sleep_ms;
    int m_timeout_ms;
    const WakeUpSignal* m_wake_up = nullptr;
};
} // namespace Orlisk::Lib::Threading
