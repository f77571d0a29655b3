#pragma once

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageListener.h"
#include "Infrastructure/Messaging/KvMessagePayloadErrorData.h"

namespace KV::Main
{
// The standing receiver of the error handler's announcements: every cleared
// record is handed back to the error handler. Lives from the creation of the
// components to their destruction.
class KvDefaultErrorListener : public KV::Messaging::KvMessageListener<KvDefaultErrorListener>
{
public:
    using MessageErrorOccurred =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ErrorOccurred, KV::Messaging::KvMessagePayloadErrorData>;
    using MessageClearingError =
        KV::Messaging::KvMessage<KV::Messaging::KvMessageId::ClearingError, KV::Messaging::KvMessagePayloadErrorData>;

    KvDefaultErrorListener();
    ~KvDefaultErrorListener() override;

    KvDefaultErrorListener(const KvDefaultErrorListener&) = delete;
    KvDefaultErrorListener& operator=(const KvDefaultErrorListener&) = delete;

    void handleMessageErrorOccurred(MessageErrorOccurred& message);
    void handleMessageClearingError(MessageClearingError& message);
};
} // namespace KV::Main
