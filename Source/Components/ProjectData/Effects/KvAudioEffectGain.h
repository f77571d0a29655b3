#pragma once

#include <cstdint>
#include <memory>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/Effects/KvAudioEffectBase.h"
#include "Components/ProjectData/Effects/KvAudioEffectValueTypes.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
// A gain in decibels; the only kind that starts enabled.
class KvAudioEffectGain : public KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectGain>;

    KvAudioEffectGain();
    KvAudioEffectGain(const KvAudioEffectGain&) = default;
    KvAudioEffectGain& operator=(const KvAudioEffectGain&) = default;
    ~KvAudioEffectGain() override = default;

    std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const override;

    // The "data" object: EffectId, EffectEnabled, then the kind's stored items.
    template <class Archive>
    void serialize(Archive& archive, const std::uint32_t /*version*/)
    {
        archive(EffectId, EffectEnabled, AudioGain);
    }

private:
    KV_DATA_SUB_CLASS_BEGIN(AudioEffectsBase, AudioEffectGain);

public:
    KvEffectGain AudioGain{ItemId::AudioGain};

private:
    KV_DATA_SUB_CLASS_END(AudioEffectsBase, AudioEffectGain);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectGain, 0)
