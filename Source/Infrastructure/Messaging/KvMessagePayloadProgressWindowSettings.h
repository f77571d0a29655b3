#pragma once

#include <functional>

#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::Messaging
{
// The cancel action of the progress window and a flag.
class KvMessagePayloadProgressWindowSettings : public KvMessagePayloadParameterTemplate<std::function<void()>, bool>
{
public:
    KvMessagePayloadProgressWindowSettings(std::function<void()> cancel_functor, bool flag)
        : KvMessagePayloadParameterTemplate(std::move(cancel_functor), flag)
    {
    }

    const std::function<void()>& getCancelFunctor() const noexcept { return get<0>(); }
    bool getFlag() const noexcept { return get<1>(); }

    using Message = KvMessage<KvMessageId::ProgressBarSetCancelFunctor, KvMessagePayloadProgressWindowSettings>;

    // A new ProgressBarSetCancelFunctor message (the functor is copied).
    static Message* createMessage(const std::function<void()>& cancel_functor, bool flag)
    {
        return new Message(cancel_functor, flag);
    }
};
} // namespace KV::Messaging
