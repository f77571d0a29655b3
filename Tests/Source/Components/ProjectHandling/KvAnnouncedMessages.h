#pragma once

#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadErrorData.h"

#include <functional>
#include <mutex>
#include <vector>

namespace KV::Test
{
// The records the error handler announced with ErrorOccurred. A record
// leaves the handler's list again when the wrapped job that raised it ends,
// so the announcement is what the user gets to see.
class KvAnnouncedErrors : public KV::Messaging::KvMessageListener<KvAnnouncedErrors>
{
public:
    using ErrorOccurredMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ErrorOccurred, KV::Messaging::KvMessagePayloadErrorData>;

    KvAnnouncedErrors() { KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAnnouncedErrors::onError); }
    ~KvAnnouncedErrors() override { stopListening(); }

    void onError(const ErrorOccurredMessage& message)
    {
        std::lock_guard lock(m_mutex);
        m_records.push_back(message.getPayload().getErrorData());
    }

    // The first announced record of the code, or none.
    KV::ErrorHandling::KvErrorData_Base::Ptr find(int code) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& record : m_records)
            if (record != nullptr && record->getErrorCode() == code)
                return record;
        return nullptr;
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_records.clear();
    }

    std::vector<KV::ErrorHandling::KvErrorData_Base::Ptr> records() const
    {
        std::lock_guard lock(m_mutex);
        return m_records;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<KV::ErrorHandling::KvErrorData_Base::Ptr> m_records;
};

// Every ProjectSampleRateChanged delivered on the message thread; an optional
// action runs on each delivery.
class KvAnnouncedSampleRates : public KV::Messaging::KvMessageListener<KvAnnouncedSampleRates>
{
public:
    using SampleRateChangedMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ProjectSampleRateChanged,
                                 KV::Messaging::KvMessageEmptyPayload>;

    KvAnnouncedSampleRates()
    {
        KV::Messaging::KvMessageHandler::registerMessageCallback(this, &KvAnnouncedSampleRates::onChanged);
    }
    ~KvAnnouncedSampleRates() override { stopListening(); }

    void onChanged(const SampleRateChangedMessage&)
    {
        std::function<void()> action;
        {
            std::lock_guard lock(m_mutex);
            ++m_count;
            action = m_action;
        }
        if (action)
            action();
    }

    int count() const
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    void setOnChanged(std::function<void()> action)
    {
        std::lock_guard lock(m_mutex);
        m_action = std::move(action);
    }

private:
    mutable std::mutex m_mutex;
    int m_count = 0;
    std::function<void()> m_action;
};
} // namespace KV::Test
