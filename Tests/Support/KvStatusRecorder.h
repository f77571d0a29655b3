/*
 * Records each status message as a pair of text and value, in order of arrival. Construction
 * registers the handler and destruction ends the listening; in between, a mutex guards the
 * entries, so messages and the reading test may be on different threads.
 */
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadUpdateStatusInfo.h"

namespace KV::Test
{
// Status-bar texts and values, in the order they come: the status bar's
// stand-in where the window is not built.
class KvStatusRecorder : public KV::Messaging::KvMessageListener<KvStatusRecorder>
{
public:
    using Message = KV::Messaging::KvMessage<KV::Messaging::KvMessageId::UpdateStatusInfo,
                                             KV::Messaging::KvMessagePayloadUpdateStatusInfo>;
    KvStatusRecorder() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvStatusRecorder::onStatus); }
    // Done here and not left to the base class, whose destructor runs only after the mutex and the
    // entries are gone.
    ~KvStatusRecorder() override { stopListening(); }

    void onStatus(const Message& message)
    {
        std::lock_guard lock(m_mutex);
        m_entries.emplace_back(message.getPayload().getStatusText(), message.getPayload().getValue());
    }
    std::vector<std::pair<std::string, double>> entries() const
    {
        // The copy is made under the lock, so the caller can walk through it while further
        // messages arrive.
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, double>> m_entries;
};
} // namespace KV::Test
