/*
 * Describes an elliptic effect by one processing parameter, the frequency, and one display flag.
 * The container copies the record through its copy constructor, hashes both items with the enabled
 * flag, and asks for a processor when the effect is enabled.
 */
#pragma once

#include <cstdint>
#include <memory>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/Effects/KvAudioEffectBase.h"
#include "Components/ProjectData/Effects/KvAudioEffectValueTypes.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
// An elliptic low-cut filter. Whether its curve is shown is not stored.
class KvAudioEffectElliptic : public KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectElliptic>;

    KvAudioEffectElliptic();
    KvAudioEffectElliptic(const KvAudioEffectElliptic&) = default;
    KvAudioEffectElliptic& operator=(const KvAudioEffectElliptic&) = default;
    ~KvAudioEffectElliptic() override = default;

    std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const override;

    // The "data" object: EffectId, EffectEnabled, then the kind's stored items.
    template <class Archive>
    void serialize(Archive& archive, const std::uint32_t /*version*/)
    {
        // The base items are named directly, without cereal's base_class, so this list is the
        // whole stored record.
        archive(EffectId, EffectEnabled, Frequency);
    }

private:
    KV_DATA_SUB_CLASS_BEGIN(AudioEffectsBase, AudioEffectElliptic);

public:
    KvEffectFrequency Frequency{ItemId::Frequency};
    // Left out of serialize, so a newly made record still has false after reading; it does enter
    // the container's hash.
    KvProjectDataType<bool> EffectShowCurve{ItemId::EffectShowCurve, false};

private:
    KV_DATA_SUB_CLASS_END(AudioEffectsBase, AudioEffectElliptic);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectElliptic, 0)
