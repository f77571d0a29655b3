#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include <cereal/cereal.hpp>
#include <cereal/types/polymorphic.hpp>
#include <cereal/types/memory.hpp>

#include "Components/ProjectData/Effects/KvAudioEffectBase.h"
#include "Components/ProjectData/Effects/KvAudioEffectElliptic.h"
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/Effects/KvAudioEffectHighPass.h"
#include "Components/ProjectData/Effects/KvAudioEffectHighShelf.h"
#include "Components/ProjectData/Effects/KvAudioEffectLowPass.h"
#include "Components/ProjectData/Effects/KvAudioEffectLowShelf.h"
#include "Components/ProjectData/Effects/KvEffectId.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "SignalProcessing/Processors/KvAudioProcessorChain.h"
#include "Utilities/KvAssertionControl.h"

namespace KV::Data
{
// The effect settings of one side or track: one record per user effect kind,
// keyed by the kind. Copies share the records (a value changed through one
// copy is seen through the other); only clone() makes new records.
class KvAudioEffectsContainer
{
public:
    using Ptr = std::shared_ptr<KvAudioEffectsContainer>;

    // The six user kinds, in the order they are made, cloned and stored.
    static constexpr KvEffectId m_user_kinds[] = {KvEffectId::Gain,     KvEffectId::HighPass,  KvEffectId::LowPass,
                                                  KvEffectId::LowShelf, KvEffectId::HighShelf, KvEffectId::Elliptic};

    // A container with a default record of each user kind.
    KvAudioEffectsContainer();

    // The record of a kind as its class; reports a failed check and returns
    // an empty pointer when there is none or it is of another class.
    template <KvEffectId effect_id, class TEffect>
    typename TEffect::Ptr getEffect() const;

    KvAudioEffectBase::Ptr getEffectBase(KvEffectId effect_id) const;

    // Places a record of a test-only kind (DC blocker, RIAA) under its kind,
    // shared with the caller. Never replaces a user kind's record (a failed
    // check); neither stored nor cloned.
    void setTestEffect(KvEffectId effect_id, KvAudioEffectBase::Ptr record);

    // A new container with copies of the six records (same EffectIds). A kind
    // whose entry is empty keeps the new container's default record.
    Ptr clone() const;

    bool isAnyEffectEnabledExceptGain() const;

    // One unprepared processor per enabled record, in the order of the kinds
    // (Gain first), so that the chain does not depend on the map's history.
    KV::SignalProcessing::KvAudioProcessorChain createAudioProcessors() const;

    std::size_t getHash() const;
    void clear();

    // JSON: the six kinds as members named by the kind, each a polymorphic
    // record. Reading replaces a record only by a record: an empty entry in
    // the file is skipped, and a missing kind keeps its record.
    template <class Archive>
    void save(Archive& archive, const std::uint32_t version) const;
    template <class Archive>
    void load(Archive& archive, const std::uint32_t version);

private:
    static void reportMissingEffect(const char* expression);

    std::unordered_map<KvEffectId, KvAudioEffectBase::Ptr> m_effects;
};

template <KvEffectId effect_id, class TEffect>
typename TEffect::Ptr KvAudioEffectsContainer::getEffect() const
{
    const auto effect_base_ptr = getEffectBase(effect_id);
    if (effect_base_ptr == nullptr)
        reportMissingEffect("effect_base_ptr != nullptr");
    auto effect = std::dynamic_pointer_cast<TEffect>(effect_base_ptr);
    if (effect == nullptr)
        reportMissingEffect("effect != nullptr");
    return effect;
}

template <class Archive>
void KvAudioEffectsContainer::save(Archive& archive, const std::uint32_t) const
{
    for (const auto kind : m_user_kinds)
    {
        const auto found = m_effects.find(kind);
        const KvAudioEffectBase::Ptr record = found != m_effects.end() ? found->second : nullptr;
        archive(cereal::make_nvp(KV::Enum::name(kind).data(), record));
    }
}

template <class Archive>
void KvAudioEffectsContainer::load(Archive& archive, const std::uint32_t)
{
    for (const auto kind : m_user_kinds)
    {
        KvAudioEffectBase::Ptr record;
        archive(cereal::make_nvp(KV::Enum::name(kind).data(), record));
        if (record)
            m_effects[kind] = std::move(record);
    }
}
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvAudioEffectsContainer, 0)
