/*
 * Describes a low-pass effect by a frequency and a slope, whose range and pool the constructor
 * sets. The container copies the record in clone, hashes both values with the enabled flag and,
 * when the effect is enabled, puts its processor into the chain.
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
// A low-pass filter of 12 to 48 dB per octave.
class KvAudioEffectLowPass : public KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectLowPass>;

    KvAudioEffectLowPass();
    KvAudioEffectLowPass(const KvAudioEffectLowPass&) = default;
    KvAudioEffectLowPass& operator=(const KvAudioEffectLowPass&) = default;
    ~KvAudioEffectLowPass() override = default;

    std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const override;

    // The "data" object: EffectId, EffectEnabled, then the kind's stored items.
    template <class Archive>
    void serialize(Archive& archive, const std::uint32_t /*version*/)
    {
        // This list serves both saving and reading, so the two cannot drift apart; the version is
        // not looked at.
        archive(EffectId, EffectEnabled, Frequency, FilterSlope);
    }

private:
    KV_DATA_SUB_CLASS_BEGIN(AudioEffectsBase, AudioEffectLowPass);

public:
    KvEffectFrequency Frequency{ItemId::Frequency};
    // Only values of the pool are meant here, as getFilterOrder truncates: 30 dB per octave would
    // give 2 sections.
    KvEffectSlope FilterSlope{ItemId::FilterSlope};

private:
    KV_DATA_SUB_CLASS_END(AudioEffectsBase, AudioEffectLowPass);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectLowPass, 0)
