#pragma once

#include <cstdint>
#include <memory>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/Effects/KvAudioEffectBase.h"

namespace KV::Data
{
// RIAA post-emphasis (de-emphasis); only the filter test dialog uses it, and it is never stored.
class KvAudioEffectRIAAPost : public KvAudioEffectBase
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectRIAAPost>;

    KvAudioEffectRIAAPost() = default;
    KvAudioEffectRIAAPost(const KvAudioEffectRIAAPost&) = default;
    KvAudioEffectRIAAPost& operator=(const KvAudioEffectRIAAPost&) = default;
    ~KvAudioEffectRIAAPost() override = default;

    std::unique_ptr<KV::SignalProcessing::KvAudioProcessor> createAudioProcessor() const override;

    // Test-only kind: serialising it is reported and writes nothing.
    template <class Archive>
    void serialize(Archive&, const std::uint32_t /*version*/)
    {
        reportEffectNotSerializable();
    }
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectRIAAPost, 0)
