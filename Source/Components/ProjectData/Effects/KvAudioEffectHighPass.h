/*
 * Describes a high-pass effect by a frequency and a slope. The container copies the record in
 * clone, hashes both values with the enabled flag and, when the effect is enabled, asks it for a
 * new processor.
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
// A high-pass filter of 12 to 48 dB per octave.
class KvAudioEffectHighPass : public KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectHighPass>;

    KvAudioEffectHighPass();
    KvAudioEffectHighPass(const KvAudioEffectHighPass&) = default;
    KvAudioEffectHighPass& operator=(const KvAudioEffectHighPass&) = default;
    ~KvAudioEffectHighPass() override = default;

    std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const override;

    // The "data" object: EffectId, EffectEnabled, then the kind's stored items.
    template <class Archive>
    void serialize(Archive& archive, const std::uint32_t /*version*/)
    {
        // The base items are listed here instead of through cereal's base_class; an item left out
        // of this list is not saved.
        archive(EffectId, EffectEnabled, Frequency, FilterSlope);
    }

private:
    KV_DATA_SUB_CLASS_BEGIN(AudioEffectsBase, AudioEffectHighPass);

public:
    KvEffectFrequency Frequency{ItemId::Frequency};
    // Chosen from a pool of fixed steps, not from a range; getFilterOrder turns 36 dB per octave
    // into 3 sections.
    KvEffectSlope FilterSlope{ItemId::FilterSlope};

private:
    KV_DATA_SUB_CLASS_END(AudioEffectsBase, AudioEffectHighPass);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectHighPass, 0)
