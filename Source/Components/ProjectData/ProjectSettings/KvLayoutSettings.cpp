/*
 * Treats the lathe, pitch control, record and groove records as one unit for copying, hashing and
 * storing. Each operation passes through the four records in turn, so the details of an item stay
 * with the record that owns it.
 */
#include "Components/ProjectData/ProjectSettings/KvLayoutSettings.h"

#include <cereal/archives/json.hpp>

#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsMessages.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"

namespace KV::Data
{
void KvLayoutSettings::assignFrom(const KvLayoutSettings& other, SettingsChangeOrigin origin)
{
    // Opened before the records are copied, so that the group changes they open themselves lie
    // inside this one.
    KvProjectDataGroupChangeContext context(ItemGroupId::LayoutSettings);
    m_lathe_settings.assignFrom(other.m_lathe_settings);
    m_pitch_control_settings.assignFrom(other.m_pitch_control_settings);
    m_record_settings.assignFrom(other.m_record_settings);
    m_groove_settings.assignFrom(other.m_groove_settings);
    SettingsMessages::postSettingsChanged<KV::Messaging::KvMessageId::LayoutSettingsChanged>(origin);
}

std::size_t KvLayoutSettings::getHash() const
{
    // Built from the records' own hashes, so an item that a record leaves out, such as
    // LeadInRevolutions, does not count here either.
    return ValueHash::combined(m_lathe_settings.getHash(), m_pitch_control_settings.getHash(),
                               m_record_settings.getHash(), m_groove_settings.getHash());
}

double KvLayoutSettings::getSecondsPerRevolution() const
{
    // 60 / 33 1/3, written out: computed in double it would come to 1.7999999999999998.
    constexpr double thirty_three = 1.8;
    constexpr double fourty_five = 60.0 / 45.0;
    // Any speed other than ThirtyThree gets 60 / 45, about 1.333 s.
    return m_record_settings.m_playback_speed.get() == KvPlaybackSpeed::ThirtyThree ? thirty_three : fourty_five;
}

void KvLayoutSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(cereal::make_nvp("lathe", m_lathe_settings), cereal::make_nvp("pitch_control", m_pitch_control_settings),
            cereal::make_nvp("record", m_record_settings), cereal::make_nvp("groove", m_groove_settings));
}

void KvLayoutSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    // The names must match those in save(), since cereal looks the JSON values up by them.
    archive(cereal::make_nvp("lathe", m_lathe_settings), cereal::make_nvp("pitch_control", m_pitch_control_settings),
            cereal::make_nvp("record", m_record_settings), cereal::make_nvp("groove", m_groove_settings));
}
} // namespace KV::Data
