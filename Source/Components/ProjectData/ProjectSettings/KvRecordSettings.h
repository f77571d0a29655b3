#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ProjectSettings/KvPlaybackSpeed.h"
#include "Components/ProjectData/ProjectSettings/KvRecordLayout.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataChangeNotificationClient.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The disc to be cut: its format, playback speed and the four diameters that
// frame the groove. A standard format chosen in the layout settings dialog
// fills in its diameters (those of the unit system in force); the display
// units switch only the ranges, never a stored diameter.
class KvRecordSettings : public KvProjectDataChangeNotificationClient<KvRecordSettings>
{
public:
    KvRecordSettings();
    // A copy is not registered for notifications: it never reacts.
    KvRecordSettings(const KvRecordSettings& other) = default;
    KvRecordSettings& operator=(const KvRecordSettings& other) = default;
    ~KvRecordSettings() override;

    // Copies as one change of the item group.
    void assignFrom(const KvRecordSettings& other);
    std::size_t getHash() const;

    void setDisplayUnits(bool metric);
    // Sets the standard diameters of the current format and unit system; a
    // custom format keeps the user's diameters.
    void applyRecordLayout();
    bool isMetric() const noexcept { return m_metric; }

    void projectDataItemChanged(KvNotificationData::Ptr notification) override;
    KvNotificationProfile::EntryList getNotificationRegistrations() override;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ProjectRecordSettings);

public:
    KvSettingsEnumItem<KvRecordLayout> m_record_layout{ItemId::RecordLayout};
    KvSettingsEnumItem<KvPlaybackSpeed> m_playback_speed{ItemId::PlaybackSpeed};
    KvMillimetreRangeItem m_lead_in_start_diameter{ItemId::LeadInStartDiameter};
    KvMillimetreRangeItem m_lead_in_end_diameter{ItemId::LeadInEndDiameter};
    KvMillimetreRangeItem m_audio_end_diameter{ItemId::AudioEndDiameter};
    KvMillimetreRangeItem m_lock_out_diameter{ItemId::LockOutDiameter};

private:
    KV_DATA_CLASS_END(ProjectRecordSettings);

    // Lead-in start, lead-in end, audio end and lock-out diameter.
    std::array<KvMillimetreRangeItem*, 4> diameterItems();

    // Whether the metric ranges are in force; neither saved nor hashed.
    bool m_metric = true;
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvRecordSettings, 200)
