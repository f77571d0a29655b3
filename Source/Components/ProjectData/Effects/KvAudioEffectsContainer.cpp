/*
 * Keeps one effect record per kind in a hash map and turns the records into a processor chain, a
 * hash or a separate copy. The constructor puts in default records for six kinds, setTestEffect
 * adds or replaces a record of another kind, and clear empties the map. Records are held by shared
 * pointer, so getEffectBase hands out the live record, and a change made through it shows in the
 * next chain. The lookups and loops allow for an absent record.
 */
#include "Components/ProjectData/Effects/KvAudioEffectsContainer.h"

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Utilities/FinalAction.h"

namespace KV::Data
{
namespace
{
// A null source gives a default record, so clone fills each kind it asks for. The concrete type is
// needed because the base is abstract and does not know the parameters.
template <class TEffect>
KvAudioEffectBase::Ptr copyOf(const typename TEffect::Ptr& source)
{
    return source ? std::make_shared<TEffect>(*source) : std::make_shared<TEffect>();
}

std::uint64_t hashOf(const KvAudioEffectBase& record)
{
    using namespace ValueHash;
    // The kinds are siblings, so at most one cast succeeds and the order of the tests does not
    // matter. EffectId is left out, so records that differ only in their id hash alike.
    if (const auto* filter = dynamic_cast<const KvAudioEffectHighPass*>(&record))
        return combined(filter->Frequency, filter->FilterSlope, filter->EffectEnabled);
    if (const auto* filter = dynamic_cast<const KvAudioEffectLowPass*>(&record))
        return combined(filter->Frequency, filter->FilterSlope, filter->EffectEnabled);
    if (const auto* shelf = dynamic_cast<const KvAudioEffectHighShelf*>(&record))
        return combined(shelf->Frequency, shelf->FilterQ, shelf->AudioGain, shelf->EffectEnabled);
    if (const auto* shelf = dynamic_cast<const KvAudioEffectLowShelf*>(&record))
        return combined(shelf->Frequency, shelf->FilterQ, shelf->AudioGain, shelf->EffectEnabled);
    if (const auto* elliptic = dynamic_cast<const KvAudioEffectElliptic*>(&record))
        return combined(elliptic->Frequency, elliptic->EffectShowCurve, elliptic->EffectEnabled);
    // A kind without a branch above adds nothing to the sum in getHash.
    return 0;
}
} // namespace

KvAudioEffectsContainer::KvAudioEffectsContainer()
{
    // The records are made in the body, so the group is opened and closed
    // here rather than by member markers; the end also runs when a record
    // constructor throws.
    const dataClassBegin begin(ItemGroupId::AudioEffectsContainer, KV_DATA_MARKER_LOCATION);
    const auto end = Orlisk::Lib::Util::finally(
        []() { const dataClassEnd end_marker(ItemGroupId::AudioEffectsContainer, KV_DATA_MARKER_LOCATION); });
    std::unordered_map<KvEffectId, KvAudioEffectBase::Ptr> effects;
    effects.max_load_factor(1.0f);
    effects.emplace(KvEffectId::Gain, std::make_shared<KvAudioEffectGain>());
    effects.emplace(KvEffectId::HighPass, std::make_shared<KvAudioEffectHighPass>());
    effects.emplace(KvEffectId::LowPass, std::make_shared<KvAudioEffectLowPass>());
    effects.emplace(KvEffectId::LowShelf, std::make_shared<KvAudioEffectLowShelf>());
    effects.emplace(KvEffectId::HighShelf, std::make_shared<KvAudioEffectHighShelf>());
    effects.emplace(KvEffectId::Elliptic, std::make_shared<KvAudioEffectElliptic>());
    // The map is moved in only when all six records exist.
    m_effects = std::move(effects);
}

void KvAudioEffectsContainer::reportMissingEffect(const char* expression)
{
    KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, expression);
}

KvAudioEffectBase::Ptr KvAudioEffectsContainer::getEffectBase(KvEffectId effect_id) const
{
    const auto found = m_effects.find(effect_id);
    // Null after clear() or for a test kind that was not set, so callers have to check.
    return found != m_effects.end() ? found->second : nullptr;
}

void KvAudioEffectsContainer::setTestEffect(KvEffectId effect_id, KvAudioEffectBase::Ptr record)
{
    // A kind listed in m_user_kinds is reported and refused, and the map stays as it was.
    for (const auto kind : m_user_kinds)
        if (kind == effect_id)
        {
            reportMissingEffect("effect_id is a test-only kind");
            return;
        }
    if (record == nullptr)
    {
        reportMissingEffect("record != nullptr");
        return;
    }
    // Adds the kind or replaces its earlier record; whoever still holds the earlier one keeps it
    // alive.
    m_effects[effect_id] = std::move(record);
}

KvAudioEffectsContainer::Ptr KvAudioEffectsContainer::clone() const
{
    // Arrives with default records of its own, which are dropped when the filled map is moved in
    // below.
    auto copy = std::make_shared<KvAudioEffectsContainer>();
    // Only the six kinds named below are copied; a record put in by setTestEffect is not carried
    // over.
    std::unordered_map<KvEffectId, KvAudioEffectBase::Ptr> effects;
    effects.max_load_factor(1.0f);
    effects.emplace(KvEffectId::Gain, copyOf<KvAudioEffectGain>(getEffect<KvEffectId::Gain, KvAudioEffectGain>()));
    effects.emplace(KvEffectId::HighPass,
                    copyOf<KvAudioEffectHighPass>(getEffect<KvEffectId::HighPass, KvAudioEffectHighPass>()));
    effects.emplace(KvEffectId::LowPass, copyOf<KvAudioEffectLowPass>(getEffect<KvEffectId::LowPass, KvAudioEffectLowPass>()));
    effects.emplace(KvEffectId::LowShelf,
                    copyOf<KvAudioEffectLowShelf>(getEffect<KvEffectId::LowShelf, KvAudioEffectLowShelf>()));
    effects.emplace(KvEffectId::HighShelf,
                    copyOf<KvAudioEffectHighShelf>(getEffect<KvEffectId::HighShelf, KvAudioEffectHighShelf>()));
    effects.emplace(KvEffectId::Elliptic,
                    copyOf<KvAudioEffectElliptic>(getEffect<KvEffectId::Elliptic, KvAudioEffectElliptic>()));
    copy->m_effects = std::move(effects);
    return copy;
}

bool KvAudioEffectsContainer::isAnyEffectEnabledExceptGain() const
{
    // A new container's gain is already enabled, so counting it would give true before the user
    // had switched anything on.
    for (const auto& [kind, record] : m_effects)
        if (kind != KvEffectId::Gain && record && record->EffectEnabled.get())
            return true;
    return false;
}

KV::SignalProcessing::KvAudioProcessorChain KvAudioEffectsContainer::createAudioProcessors() const
{
    KV::SignalProcessing::KvAudioProcessorChain chain;
    // Walks the enum's values and not the map, because an unordered map has no fixed order and the
    // chain needs one. Test kinds that are set and enabled are included.
    for (const auto kind : KV::Enum::values<KvEffectId>())
    {
        const auto record = getEffectBase(kind);
        if (record && record->EffectEnabled.get())
            chain.push_back(record->createAudioProcessor());
    }
    return chain;
}

std::size_t KvAudioEffectsContainer::getHash() const
{
    // Adding gives the same result in whatever order the map is walked, and an overflowing
    // unsigned sum simply wraps. An empty map gives 0.
    std::uint64_t sum = 0;
    for (const auto& [kind, record] : m_effects)
        if (record)
            sum += hashOf(*record);
    return static_cast<std::size_t>(sum);
}

void KvAudioEffectsContainer::clear()
{
    m_effects.clear();
}
} // namespace KV::Data
