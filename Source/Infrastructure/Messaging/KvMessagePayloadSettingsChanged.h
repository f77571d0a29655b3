#pragma once

#include <cstdint>

#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"

namespace KV::Data
{
// Why settings were assigned; its values belong to the settings records.
enum class SettingsChangeOrigin : std::int32_t;
} // namespace KV::Data

namespace KV::Messaging
{
// The cause of a layout or analysis settings change.
class KvMessagePayloadSettingsChanged : public KvMessagePayloadParameterTemplate<KV::Data::SettingsChangeOrigin>
{
public:
    explicit KvMessagePayloadSettingsChanged(KV::Data::SettingsChangeOrigin origin)
        : KvMessagePayloadParameterTemplate(origin)
    {
    }

    KV::Data::SettingsChangeOrigin getOrigin() const noexcept { return get<0>(); }
};
} // namespace KV::Messaging
