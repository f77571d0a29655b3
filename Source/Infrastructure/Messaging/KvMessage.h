#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "Infrastructure/Messaging/KvMessageBase.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageFlags.h"
#include "Utilities/StringConcat.h"

namespace KV::Messaging
{
// One class per message id: the id, a payload built in place and the flags.
// The flag argument defaults to the flags of the id; any other value is
// refused at compile time.
template <KvMessageId Id, class Payload, class TFlags = KvMessageFlags<getMessageIdFlags(Id)>>
class KvMessage : public KvMessageBase
{
    static_assert(TFlags::flags == getMessageIdFlags(Id), "message flags differ from those of the message id");

public:
    using PayloadType = Payload;
    static constexpr KvMessageId id = Id;
    static constexpr std::uint32_t message_flags = TFlags::flags;

    template <class... Args>
    explicit KvMessage(Args&&... args) : KvMessageBase(Id), m_payload(std::forward<Args>(args)...)
    {
    }

    const Payload& getPayload() const noexcept { return m_payload; }
    Payload& getPayload() noexcept { return m_payload; }

    // getDescription() + ", Payload: " + the payload's text
    std::string describe() const override
    {
        Orlisk::Lib::Util::StringConcat text;
        text << getDescription() << ", Payload: ";
        if constexpr (std::is_same_v<Payload, KvMessageEmptyPayload>)
            text << "Empty payload.";
        else
            text << m_payload.describe();
        return text.toString();
    }

    bool isFlagSet(KvMessageBase::Flags flag) const override { return (m_flags & flag) == flag; }

private:
    Payload m_payload;
    std::uint32_t m_flags = TFlags::flags;
};
} // namespace KV::Messaging
