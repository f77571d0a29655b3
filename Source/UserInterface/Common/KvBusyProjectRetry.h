#pragma once

#include <functional>
#include <memory>

#include "Utilities/KvSourceLocationInfo.h"

namespace KV::UI
{
// For message-thread readers of the project that found it busy (their
// try-lock failed): not a fault, so the miss is only logged, and the read is
// run again a moment later, so the change is not lost. One retry is pending
// at a time; none runs once the owner (holding this object) has gone.
// Message thread only.
class KvBusyProjectRetry
{
public:
    static constexpr int retry_delay_ms = 100;

    KvBusyProjectRetry();
    ~KvBusyProjectRetry();

    KvBusyProjectRetry(const KvBusyProjectRetry&) = delete;
    KvBusyProjectRetry& operator=(const KvBusyProjectRetry&) = delete;

    void retryLater(const KvSourceLocationInfo& location, std::function<void()> read);

private:
    struct State
    {
        bool owner_alive = true;
        bool pending = false;
    };
    std::shared_ptr<State> m_state;
};
} // namespace KV::UI
