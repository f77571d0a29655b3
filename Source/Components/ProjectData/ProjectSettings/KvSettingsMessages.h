#pragma once

#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Infrastructure/Messaging/KvMessage.h"
#include "Infrastructure/Messaging/KvMessageEmptyPayload.h"
#include "Infrastructure/Messaging/KvMessageHandler.h"
#include "Infrastructure/Messaging/KvMessageId.h"
#include "Infrastructure/Messaging/KvMessagePayloadSettingsChanged.h"

namespace KV::Data::SettingsMessages
{
// Posts the settings-changed message with the origin as its payload
// (LayoutSettingsChanged, AnalysisSettingsChanged); nothing for NoMessage.
// The message handler delivers it at once when the message loop no longer runs.
template <KV::Messaging::KvMessageId Id>
void postSettingsChanged(SettingsChangeOrigin origin)
{
    if (origin == SettingsChangeOrigin::NoMessage)
        return;
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new KV::Messaging::KvMessage<Id, KV::Messaging::KvMessagePayloadSettingsChanged>(origin));
}

// Posts a settings-changed message without payload (PreviewSettingsChanged,
// ApplicationSettingsChanged).
template <KV::Messaging::KvMessageId Id>
void postSettingsChanged()
{
    KV::Messaging::KvMessageHandler::postMessageAsync(
        new KV::Messaging::KvMessage<Id, KV::Messaging::KvMessageEmptyPayload>());
}
} // namespace KV::Data::SettingsMessages
