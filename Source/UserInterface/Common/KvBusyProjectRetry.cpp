#include "UserInterface/Common/KvBusyProjectRetry.h"

#include <JuceHeader.h>
#include <juce_events/juce_events.h>

#include "Logging/KvLog.h"

namespace KV::UI
{
KvBusyProjectRetry::KvBusyProjectRetry() : m_state(std::make_shared<State>()) {}

KvBusyProjectRetry::~KvBusyProjectRetry()
{
    m_state->owner_alive = false;
}

void KvBusyProjectRetry::retryLater(const KvSourceLocationInfo& location, std::function<void()> read)
{
    KV_LOG(Debug, DataLock, "Try Lock Failed at " << location.getText() << ": read again later.");
    if (m_state->pending)
        return;
    m_state->pending = true;
    juce::Timer::callAfterDelay(retry_delay_ms, [state = m_state, read = std::move(read)] {
        if (!state->owner_alive)
            return;
        state->pending = false;
        read();
    });
}
} // namespace KV::UI
