#pragma once

#include <cstdint>
#include <memory>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/Effects/KvAudioEffectBase.h"
#include "Components/ProjectData/Effects/KvAudioEffectValueTypes.h"

namespace KV::Data
{
// A DC blocker; only the filter test dialog uses it, and it is never stored.
class KvAudioEffectDCBlocker : public KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectDCBlocker>;

    KvAudioEffectDCBlocker();
    KvAudioEffectDCBlocker(const KvAudioEffectDCBlocker&) = default;
    KvAudioEffectDCBlocker& operator=(const KvAudioEffectDCBlocker&) = default;
    ~KvAudioEffectDCBlocker() override = default;

    std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const override;

    // Test-only kind: serialising it is reported and writes nothing.
    template <class Archive>
    void serialize(Archive&, const std::uint32_t /*version*/)
    {
        reportEffectNotSerializable();
    }

private:
    KV_DATA_SUB_CLASS_BEGIN(AudioEffectsBase, AudioEffectDCBlocker);

public:
    KvEffectFrequency Frequency{ItemId::Frequency};
    KvEffectSlope FilterSlope{ItemId::FilterSlope};

private:
    KV_DATA_SUB_CLASS_END(AudioEffectsBase, AudioEffectDCBlocker);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectDCBlocker, 0)
