#pragma once

#include <functional>

#include "Exceptions/SourceLocationInfo.h"

namespace Orlisk::Lib::Threading
{
// Polls a condition until it turns false or the time limit passes. The
// elapsed time counts the nominal pauses only. Reaching the limit is not
// reported; the caller tests its condition again.
class WaitForAnotherThread
{
public:
    // condition: true while waiting must go on. timeout_ms <= 0 waits without limit.
    WaitForAnotherThread(std::function<bool()> condition, SourceLocationInfo location, int sleep_ms, int timeout_ms);

    void wait(std::function<void()> action = [] {});

private:
    std::function<bool()> m_condition;
    SourceLocationInfo m_location;
    int m_sleep_ms;
    int m_timeout_ms;
};
} // namespace Orlisk::Lib::Threading
