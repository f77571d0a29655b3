/*
 * Pairs a set of change flags with one preset id in the base tuple. The getters read by position,
 * so the order of the template arguments, the constructor arguments and the indexes must stay the
 * same. The id is returned by reference and is valid only while the payload lives.
 */
#pragma once

#include "Infrastructure/Common/KvPresetsChangedType.h"
#include "Infrastructure/Messaging/KvMessagePayloadParameterTemplate.h"
#include "Utilities/EnumFlags.h"
#include "Utilities/KvUuid.h"

namespace KV::Messaging
{
// What changed in the presets, and which preset.
class KvMessagePayloadPresetChanged
    : public KvMessagePayloadParameterTemplate<Orlisk::Lib::Util::EnumFlags<KV::Preset::PresetsChangedType>,
                                               KV::Util::KvUuid>
{
public:
    KvMessagePayloadPresetChanged(Orlisk::Lib::Util::EnumFlags<KV::Preset::PresetsChangedType> changes,
                                  KV::Util::KvUuid preset_id)
        : KvMessagePayloadParameterTemplate(changes, std::move(preset_id))
    {
    }

    Orlisk::Lib::Util::EnumFlags<KV::Preset::PresetsChangedType> getChanges() const noexcept { return get<0>(); }
    const KV::Util::KvUuid& getPresetId() const noexcept { return get<1>(); }
};
} // namespace KV::Messaging
