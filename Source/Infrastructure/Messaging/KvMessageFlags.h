#pragma once

#include <cstdint>

#include "Infrastructure/Messaging/KvMessageBase.h"

namespace KV::Messaging
{
// The flag word of one message class, as a type argument of KvMessage.
template <KvMessageBase::Flags F>
class KvMessageFlags
{
public:
    static constexpr std::uint32_t flags = F;
};

// The flags each message id carries. A message class whose flag argument
// disagrees with this table does not compile, so a sender cannot, for
// example, make ErrorOccurred warn when nobody listens.
constexpr KvMessageBase::Flags getMessageIdFlags(KvMessageId id) noexcept
{
    switch (id)
    {
    case KvMessageId::StateMachineEndOfNotificatons:
    case KvMessageId::RunLevelChanged:
    case KvMessageId::ErrorOccurred:
    case KvMessageId::ClearingError:
    // Announcements for views: the engine runs, and starts, without them.
    case KvMessageId::PresetsChanged:
    case KvMessageId::AudioPlaybackPositionChanged:
    case KvMessageId::WaveformBusyChanged:
        return KvMessageBase::NoReceiverAllowed;
    case KvMessageId::TrackSelectionChanged:
    case KvMessageId::UpdateStatusInfo:
    case KvMessageId::ChangeCommandEnabled:
    case KvMessageId::ChangeCommandTicked:
    case KvMessageId::ChangeCommandsEnabled:
    case KvMessageId::ChangeCommandsTicked:
    case KvMessageId::WatchdogHeartbeat:
        return KvMessageBase::NoLogging;
    default:
        return KvMessageBase::None;
    }
}
} // namespace KV::Messaging
