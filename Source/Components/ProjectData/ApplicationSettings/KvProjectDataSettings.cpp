/*
 * Gives three folder settings their start paths, copies them as one group, hashes them and moves
 * them to and from JSON. The hash, save and load each list the items by hand, so a new item has to
 * be added to all three.
 */
#include "Components/ProjectData/ApplicationSettings/KvProjectDataSettings.h"

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"
#include "Utilities/KvFile.h"

namespace KV::Data
{
KvProjectDataSettings::KvProjectDataSettings()
{
    using PathType = KV::Util::KvFile::ApplicationPathType;
    m_default_temp_data_directory.initialise(KV::Util::KvFile::getApplicationPath(PathType::TempData));
    m_default_project_data_directory.initialise(KV::Util::KvFile::getApplicationPath(PathType::UserHome));
    m_default_audio_data_directory.initialise(KV::Util::KvFile::getApplicationPath(PathType::UserHome));
}

void KvProjectDataSettings::assignFrom(const KvProjectDataSettings& other)
{
    // Has to exist before the assignment and outlive it, so that all three item copies fall inside
    // one group context; a plain operator= opens none.
    KvProjectDataGroupChangeContext context(ItemGroupId::ApplicationDataSettings);
    *this = other;
}

std::size_t KvProjectDataSettings::getHash() const
{
    return ValueHash::combined(m_default_temp_data_directory, m_default_project_data_directory,
                               m_default_audio_data_directory);
}

void KvProjectDataSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(m_default_temp_data_directory, m_default_project_data_directory, m_default_audio_data_directory);
}

void KvProjectDataSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    // Takes the same items in the same order as save; the version is ignored, so files of
    // different versions are read alike.
    archive(m_default_temp_data_directory, m_default_project_data_directory, m_default_audio_data_directory);
}
} // namespace KV::Data
