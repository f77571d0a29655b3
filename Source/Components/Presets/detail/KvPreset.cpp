/*
 * Keeps the rules of a preset's descriptor: a name that is not empty, a position from 0 up and a
 * bounded description. The name and position setters check their own value, while isValid() checks
 * the whole and guards clone(). A new or duplicated preset fails isValid() until
 * setPositionIndex() has placed it.
 */
#include "Components/Presets/detail/KvPreset.h"

#include <fmt/format.h>

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Utilities/KvAssertUtils.h"

namespace KV::Preset
{
KvPreset::KvPreset(std::string preset_name)
{
    KV_PRECONDITION(preset_name.size() > 0);
    m_name = std::move(preset_name);
}

void KvPreset::setName(std::string name)
{
    KV_PRECONDITION(name.size() > 0);
    m_name = std::move(name);
}

void KvPreset::setPositionIndex(std::int32_t index)
{
    KV_PRECONDITION(index >= 0);
    m_position_index = index;
}

bool KvPreset::isValid() const
{
    return !m_name.empty() && m_description.size() <= MaxDescriptionSize && m_position_index >= 0 &&
           !m_id.isNull();
}

bool KvPreset::matchesPresetType(PresetType type) const noexcept
{
    return type == PresetType::Both || type == getPresetType();
}

KvPreset::Ptr KvPreset::clone(CloneType type) const
{
    KV_PRECONDITION(isValid());
    auto copy = std::make_shared<KvPreset>(*this);
    if (type == CloneType::Duplicate)
    {
        // The copy constructor took over the id, and presets are compared by id, so without a new
        // one the duplicate would equal its source.
        copy->m_id = PresetId();
        copy->m_factory_preset = false;
        copy->m_default_preset = false;
        // A duplicate must be placed before it can itself be cloned.
        copy->m_position_index = -1;
    }
    return copy;
}

std::string KvPreset::getLogText() const
{
    return fmt::format("{:<30}, Id: {}, Pos: {:>4}, Type/Mod./Def.: {}/{}/{}", m_name.substr(0, 30),
                       m_id.getAbbreviatedString(4), m_position_index, m_factory_preset ? 'F' : 'U',
                       m_modified ? 'M' : '-', m_default_preset ? 'D' : '-');
}

std::uint64_t KvPreset::getHash() const
{
    namespace Hash = KV::Data::ValueHash;
    // Unlike operator==, the hash covers the flags, texts and position too, so two copies with one
    // id can differ here.
    std::uint64_t seed = 0;
    seed = Hash::combine(seed, Hash::of(m_name));
    seed = Hash::combine(seed, Hash::of(m_description));
    seed = Hash::combine(seed, Hash::of(m_id));
    seed = Hash::combine(seed, Hash::of(m_factory_preset));
    seed = Hash::combine(seed, Hash::of(m_modified));
    seed = Hash::combine(seed, Hash::of(m_default_preset));
    seed = Hash::combine(seed, Hash::of(m_position_index));
    return seed;
}
} // namespace KV::Preset
