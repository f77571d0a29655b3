#pragma once

#include <JuceHeader.h>

#include <cstdint>
#include <string>

#include "Infrastructure/Messaging/KvMessageId.h"

namespace KV::Messaging
{
// Base of every application message. Being a juce::Message, the same object
// can be delivered on the sending thread or posted through the message loop.
class KvMessageBase : public juce::Message
{
public:
    enum Flags : std::uint32_t
    {
        None = 0,
        // The message may have no receiver: no warning, no failed check.
        NoReceiverAllowed = 1,
        // No "Post ..." or "Delivering message" log lines for this message.
        NoLogging = 2
    };

    // A message still counted as pending (the message loop dropped it
    // undelivered) is taken off the count.
    ~KvMessageBase() override;

    // The log text of the message.
    virtual std::string describe() const = 0;
    // True when every bit of flag is set (a flag of 0 is always set).
    virtual bool isFlagSet(Flags flag) const = 0;

    KvMessageId getId() const noexcept { return m_id; }
    std::int32_t getSendId() const noexcept { return m_send_id; }
    void setSendId(std::int32_t send_id) noexcept { m_send_id = send_id; }

    // getIdText(id) + ", SendId:" + send id
    std::string getDescription() const;

protected:
    explicit KvMessageBase(KvMessageId id) noexcept : m_id(id) {}

    KvMessageId m_id;
    std::int32_t m_send_id = -1;

private:
    friend class KvMessageHandler;
    // Which handler's pending count holds this message (0: none). Guarded
    // by that handler; a copy is no pending message.
    struct PendingMark
    {
        std::uint32_t generation = 0;
        PendingMark() = default;
        PendingMark(const PendingMark&) noexcept {}
        PendingMark& operator=(const PendingMark&) noexcept { return *this; }
    };
    PendingMark m_pending;
};
} // namespace KV::Messaging
