/*
 * Logs a missed try-lock and puts one later read on the delayed call; misses that follow while it
 * waits are only logged.
 */
#include "UserInterface/Common/KvBusyProjectRetry.h"

#include "Logging/KvLog.h"

namespace KV::UI
{
KvBusyProjectRetry::KvBusyProjectRetry(int delay_ms) : m_delay_ms(delay_ms) {}

void KvBusyProjectRetry::retryLater(const KvSourceLocationInfo& location, std::function<void()> read)
{
    KV_LOG(Debug, DataLock, "Try Lock Failed at " << location.getText() << ": read again later.");
    // callAfter would replace the waiting read and start the delay anew, so frequent misses could
    // put it off again and again.
    if (m_call.isPending())
        return;
    m_call.callAfter(m_delay_ms, std::move(read));
}
} // namespace KV::UI
