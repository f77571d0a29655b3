/*
 * Describes a low-shelf effect by frequency, Q and gain. The container copies the record in clone,
 * hashes the three values with the enabled flag and, when the effect is enabled, asks it for a new
 * processor.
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
// A low-shelf filter.
class KvAudioEffectLowShelf : public KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectLowShelf>;

    KvAudioEffectLowShelf();
    KvAudioEffectLowShelf(const KvAudioEffectLowShelf&) = default;
    KvAudioEffectLowShelf& operator=(const KvAudioEffectLowShelf&) = default;
    ~KvAudioEffectLowShelf() override = default;

    std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const override;

    // The "data" object: EffectId, EffectEnabled, then the kind's stored items.
    template <class Archive>
    void serialize(Archive& archive, const std::uint32_t /*version*/)
    {
        // Holds the two base items as well, since cereal's base_class is not called; a new
        // parameter has to be added here and in the container's hashOf.
        archive(EffectId, EffectEnabled, Frequency, FilterQ, AudioGain);
    }

private:
    KV_DATA_SUB_CLASS_BEGIN(AudioEffectsBase, AudioEffectLowShelf);

public:
    KvEffectFrequency Frequency{ItemId::Frequency};
    KvEffectQ FilterQ{ItemId::FilterQ};
    // A level in decibels, so 0 means no change and negative values lower the shelf.
    KvEffectGain AudioGain{ItemId::AudioGain};

private:
    KV_DATA_SUB_CLASS_END(AudioEffectsBase, AudioEffectLowShelf);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectLowShelf, 0)
