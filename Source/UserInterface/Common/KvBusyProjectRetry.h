#pragma once

#include <functional>

#include "UserInterface/Common/KvDelayedCall.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::UI
{
// For message-thread readers of the project that found it busy (their
// try-lock failed): not a fault, so the miss is only logged, and the read is
// run again a moment later, so the change is not lost. One retry is pending
// at a time; it goes with the owner (holding this object), together with
// what the read holds. Message thread only.
class KvBusyProjectRetry
{
public:
    static constexpr int retry_delay_ms = 100;

    explicit KvBusyProjectRetry(int delay_ms = retry_delay_ms);

    void retryLater(const KvSourceLocationInfo& location, std::function<void()> read);
    bool isPending() const { return m_call.isPending(); }

private:
    int m_delay_ms;
    KvDelayedCall m_call;
};
} // namespace KV::UI
