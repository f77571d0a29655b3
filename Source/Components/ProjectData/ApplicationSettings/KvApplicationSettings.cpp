/*
 * Combines the general, project data and export records with the recent project list into one
 * application-wide set. Hashing, copying and JSON storage are passed on to the records, each of
 * which handles its own items.
 */
#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"

#include <cereal/archives/json.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"

namespace KV::Data
{
bool KvApplicationSettings::isDisplayUnitsMetric() const
{
    return m_general_settings.m_display_units.get() == KvDisplayUnits::Metric;
}

std::size_t KvApplicationSettings::getHash() const
{
    // The recent projects are left out, so a change of that list alone does not change the hash.
    return ValueHash::combined(m_general_settings.getHash(), m_project_data_settings.getHash(),
                               m_export_settings.getHash());
}

void KvApplicationSettings::assignFrom(const KvApplicationSettings& other)
{
    // Lives until the method returns, so the group changes opened by the three records all nest
    // inside it.
    KvProjectDataGroupChangeContext context(ItemGroupId::ApplicationSettings);
    m_general_settings.assignFrom(other.m_general_settings);
    m_project_data_settings.assignFrom(other.m_project_data_settings);
    m_export_settings.assignFrom(other.m_export_settings);
}

void KvApplicationSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    // These names are the keys in the stored document; load must use the same ones or cereal
    // throws for the missing entry.
    archive(cereal::make_nvp("general", m_general_settings), cereal::make_nvp("project_data", m_project_data_settings),
            cereal::make_nvp("project_export", m_export_settings),
            cereal::make_nvp("recent_projects", m_recent_projects));
}

void KvApplicationSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    archive(cereal::make_nvp("general", m_general_settings), cereal::make_nvp("project_data", m_project_data_settings),
            cereal::make_nvp("project_export", m_export_settings),
            cereal::make_nvp("recent_projects", m_recent_projects));
}
} // namespace KV::Data
