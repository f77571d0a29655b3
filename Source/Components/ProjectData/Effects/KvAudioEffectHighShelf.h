/*
 * Describes a high-shelf effect by frequency, Q and gain. All three are stored, and the container
 * hashes them with the enabled flag and copies the record in clone. The initialisers give ids
 * only; limits and start values come from the constructor.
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
// A high-shelf filter.
class KvAudioEffectHighShelf : public KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectHighShelf>;

    KvAudioEffectHighShelf();
    KvAudioEffectHighShelf(const KvAudioEffectHighShelf&) = default;
    KvAudioEffectHighShelf& operator=(const KvAudioEffectHighShelf&) = default;
    ~KvAudioEffectHighShelf() override = default;

    std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const override;

    // The "data" object: EffectId, EffectEnabled, then the kind's stored items.
    template <class Archive>
    void serialize(Archive& archive, const std::uint32_t /*version*/)
    {
        // EffectId and EffectEnabled belong to the base but are archived here, so a further
        // base_class call would store them twice.
        archive(EffectId, EffectEnabled, Frequency, FilterQ, AudioGain);
    }

private:
    KV_DATA_SUB_CLASS_BEGIN(AudioEffectsBase, AudioEffectHighShelf);

public:
    KvEffectFrequency Frequency{ItemId::Frequency};
    KvEffectQ FilterQ{ItemId::FilterQ};
    // Kept in decibels; createAudioProcessor makes the linear factor from it.
    KvEffectGain AudioGain{ItemId::AudioGain};

private:
    KV_DATA_SUB_CLASS_END(AudioEffectsBase, AudioEffectHighShelf);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectHighShelf, 0)
