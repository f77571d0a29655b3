/*
 * Captures error messages for tests as plain copies that stay readable after the error record
 * itself is gone. Two callbacks registered on construction feed one locked append, and the query
 * methods take the same lock, so messages may arrive on one thread while a test reads on another.
 * When the constructor flag is set, a clearing message is recorded first and then answered through
 * the error handler.
 */
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadErrorData.h"

namespace KV::Test
{
using KvMessageErrorOccurred =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ErrorOccurred, KV::Messaging::KvMessagePayloadErrorData>;
using KvMessageClearingError =
    KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ClearingError, KV::Messaging::KvMessagePayloadErrorData>;

// Receives ErrorOccurred and ClearingError like the application's error
// listener, optionally answering ClearingError with clearError as it does.
class KvErrorMessagesRecorder : public KV::Messaging::KvMessageListener<KvErrorMessagesRecorder>
{
public:
    // Both numbers are -1 and the texts are empty when a message carried no record. The order of
    // the fields matters, because add fills this struct by position.
    struct Seen
    {
        KV::Messaging::KvMessageId id;
        int error_id;
        int error_code;
        std::thread::id thread;
        std::string additional_text;
        // Every value with its name, as the record's dump lists them.
        std::string values;
        // The text the user is shown.
        std::string public_text;
    };

    // The members are already built when the body registers the callbacks, so a message arriving
    // at once finds a usable mutex and vector.
    explicit KvErrorMessagesRecorder(bool clear_on_clearing = false) : m_clear_on_clearing(clear_on_clearing)
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvErrorMessagesRecorder::onErrorOccurred);
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvErrorMessagesRecorder::onClearingError);
    }
    // Listening ends before the members are destroyed, since a late callback would still use the
    // mutex and the vector.
    ~KvErrorMessagesRecorder() override { stopListening(); }

    void onErrorOccurred(const KvMessageErrorOccurred& message) { add(message); }
    void onClearingError(const KvMessageClearingError& message)
    {
        // Recorded before the answer, and add drops its lock on return, so clearError runs
        // unlocked and may lead to another message on this thread without a deadlock.
        add(message);
        if (m_clear_on_clearing)
            KV::ErrorHandling::KvErrorHandler::clearError(message.getPayload().getErrorData());
    }

    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen.size();
    }
    // Error records reported (each is also cleared again, which is a second message).
    int reportedErrors() const
    {
        std::lock_guard lock(m_mutex);
        int count = 0;
        for (const auto& seen : m_seen)
            count += seen.id == KV::Messaging::KvMessageId::ErrorOccurred ? 1 : 0;
        return count;
    }
    // Error records cleared with a notification: each is one error box in the window.
    int clearedErrors() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count_if(m_seen.begin(), m_seen.end(), [](const Seen& seen)
                                              { return seen.id == KV::Messaging::KvMessageId::ClearingError; }));
    }

private:
    template <class Message>
    void add(const Message& message)
    {
        const auto& record = message.getPayload().getErrorData();
        std::lock_guard lock(m_mutex);
        // The thread stored is the one running the callback, which need not be the one that made
        // the record.
        m_seen.push_back({message.getId(), record ? record->getId() : -1, record ? record->getErrorCode() : -1,
                          std::this_thread::get_id(), record ? record->getAdditionalText() : std::string(),
                          record ? record->getValuesText() : std::string(),
                          record ? record->getPublicText() : std::string()});
    }

    bool m_clear_on_clearing;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};
} // namespace KV::Test
