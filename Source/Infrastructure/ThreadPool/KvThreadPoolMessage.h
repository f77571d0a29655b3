#pragma once

#include "Infrastructure/ThreadPool/KvThreadPoolMessageBase.h"

#include <type_traits>

namespace KV::ThreadPool
{
template <KvMessageBase::Flags F>
class KvMessageFlags
{
public:
    static constexpr KvMessageBase::Flags flags = F;
};

// Payload of the pool messages that carry nothing.
struct KvMessageEmptyPayload
{
};

// One pool message type per id: the payload (a copy) and the flags. Messages
// are made once, handled through shared pointers and never changed after queueing.
template <KvMessageId Id, class Payload, class TFlags = KvMessageFlags<0>>
class KvMessage : public KvMessageBase
{
public:
    using SharedPtr = std::shared_ptr<KvMessage>;
    using PayloadType = Payload;

    explicit KvMessage(const Payload& payload) : KvMessageBase(Id), m_payload(payload) {}

    static SharedPtr create(const Payload& payload) { return std::make_shared<KvMessage>(payload); }

    const Payload& getPayload() const { return m_payload; }

    std::string describe() const override
    {
        std::string text(KV::Enum::name(getMessageId()));
        text += ", Payload: ";
        if constexpr (std::is_same_v<Payload, KvMessageEmptyPayload>)
            text += "Empty payload.";
        else
            text += m_payload.describe();
        return text;
    }

    bool isFlagSet(Flags flags) const override { return (flags & m_flags) == flags; }

private:
    const Payload m_payload;
    const Flags m_flags = TFlags::flags;
};
} // namespace KV::ThreadPool
