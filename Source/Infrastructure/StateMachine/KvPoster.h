#pragma once

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessagePayloadStateMachineEvent.h"
#include "Infrastructure/StateMachine/KvStateMachineEventPtr.h"

#include <atomic>
#include <memory>
#include <utility>

namespace KV::StateMachine
{
// The one way to ask the state machine for something: creates the event and
// posts it in a StateMachineEvent message. Returns the message's send id,
// which the processed event later carries. Posting never throws: a failure
// is reported as an error and gives the send id -1.
class KvPoster
{
public:
    using StateMachineEventMessage =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::StateMachineEvent,
                                 KV::Messaging::KvMessagePayloadStateMachineEvent>;

    template <class Event, class... Args>
    static int postEventAsync(Args&&... args) noexcept
    {
        int send_id = -1;
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [&]
            {
                StateMachineClient::EventPtr event = std::make_shared<Event>(std::forward<Args>(args)...);
                send_id = KV::Messaging::KvMessageHandler::postMessageAsync(new StateMachineEventMessage(event));
            },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
        m_last_async_event_sent_id = send_id;
        return send_id;
    }

    // Delivered on the calling thread; the transition still runs later on
    // the state machine's thread.
    template <class Event, class... Args>
    static int postEventSync(Args&&... args) noexcept
    {
        int send_id = -1;
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(
            KV_SOURCE_LOCATION,
            [&]
            {
                StateMachineClient::EventPtr event = std::make_shared<Event>(std::forward<Args>(args)...);
                auto message = std::make_unique<StateMachineEventMessage>(event);
                send_id = KV::Messaging::KvMessageHandler::postMessageSync(message.get());
            },
            KV::ErrorHandling::defaultCatchFunction, KV::ErrorHandling::defaultFinallyData);
        m_last_sync_event_sent_id = send_id;
        return send_id;
    }

    static inline std::atomic<int> m_last_async_event_sent_id{-1};
    static inline std::atomic<int> m_last_sync_event_sent_id{-1};
};
} // namespace KV::StateMachine
