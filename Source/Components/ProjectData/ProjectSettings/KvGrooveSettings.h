#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ProjectSettings/KvDisplayUnitsSettingsRecord.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The widths and pitches of the programme groove, the lead-in, the markers
// between tracks and the lead-out. Ranges and standard values follow the
// application's display units.
class KvGrooveSettings : public KvDisplayUnitsSettingsRecord<KvGrooveSettings, ItemGroupId::ProjectGrooveSettings>
{
public:
    KvGrooveSettings();
    // A copy is not registered for notifications: it never reacts.
    KvGrooveSettings(const KvGrooveSettings& other) = default;
    KvGrooveSettings& operator=(const KvGrooveSettings& other) = default;
    ~KvGrooveSettings() override;

    // LeadInRevolutions does not enter the hash.
    std::size_t getHash() const;
    void setDisplayUnits(bool metric);

    // MinimumWidth is neither written nor read.
    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ProjectGrooveSettings);

public:
    KvMillimetreRangeItem m_basic_width{ItemId::BasicWidth};
    KvMillimetreRangeItem m_second_width{ItemId::SecondWidth};
    KvMillimetreRangeItem m_minimum_width{ItemId::MinimumWidth};
    KvSettingsFlagItem m_safety_groove{ItemId::SafetyGroove, true};
    KvMillimetreRangeItem m_lead_in_pitch{ItemId::LeadInPitch};
    KvSettingsFlagItem m_lead_in_second_width{ItemId::LeadInSecondWidth, true};
    KvRevolutionRangeItem m_lead_in_revolutions{ItemId::LeadInRevolutions};
    KvMillimetreRangeItem m_marker_pitch{ItemId::MarkerPitch};
    KvSecondPoolItem m_marker_time{ItemId::MarkerTime};
    KvSettingsFlagItem m_marker_second_width{ItemId::MarkerSecondWidth, true};
    KvMillimetreRangeItem m_lead_out_pitch{ItemId::LeadOutPitch};
    KvSettingsFlagItem m_lead_out_second_width{ItemId::LeadOutSecondWidth, true};

private:
    KV_DATA_CLASS_END(ProjectGrooveSettings);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvGrooveSettings, 200)
