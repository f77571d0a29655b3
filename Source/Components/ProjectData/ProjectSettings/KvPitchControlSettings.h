/*
 * Declares the record of the automatic pitch and depth control as a group of typed items that are
 * copied, hashed and saved together. Flags get their defaults here, while the items with a range
 * or a pool get theirs in the constructor. The base class takes the record itself as a template
 * argument and ties it to its item group.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ProjectSettings/KvPitchControlAlgorithm.h"
#include "Components/ProjectData/ProjectSettings/KvPitchControlMode.h"
#include "Components/ProjectData/ProjectSettings/KvDisplayUnitsSettingsRecord.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
// Declarations are enough here, as save() and load() only take references; the source file needs
// the full archive types.
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The automatic pitch and depth control of the lathe. The minimum land's
// range follows the application's display units.
class KvPitchControlSettings
    : public KvDisplayUnitsSettingsRecord<KvPitchControlSettings, ItemGroupId::ProjectPitchControlSettings>
{
public:
    KvPitchControlSettings();
    // A copy is not registered for notifications: it never reacts.
    KvPitchControlSettings(const KvPitchControlSettings& other) = default;
    KvPitchControlSettings& operator=(const KvPitchControlSettings& other) = default;
    ~KvPitchControlSettings() override;

    std::size_t getHash() const;
    void setDisplayUnits(bool metric);

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    // The items stand between the BEGIN and END markers, and members are constructed in the order
    // they are declared, so a new item belongs inside this span.
    KV_DATA_CLASS_BEGIN(ProjectPitchControlSettings);

public:
    KvSettingsFlagItem m_automation_enabled{ItemId::AutomationEnabled, true};
    KvMillimetreRangeItem m_min_land{ItemId::MinLand};
    KvMillimetrePoolItem m_min_depth_reduction{ItemId::MinDepthReduction};
    KvDecibelPoolItem m_vertical_offset{ItemId::VerticalOffset};
    KvDecibelPoolItem m_lateral_offset{ItemId::LateralOffset};
    KvSettingsFlagItem m_auto_echo{ItemId::AutoEcho, true};
    KvSettingsEnumItem<KvPitchControlAlgorithm> m_pitch_control_algorithm{ItemId::PitchControlAlgorithm};
    KvSettingsEnumItem<KvPitchControlMode> m_pitch_control_mode{ItemId::PitchControlMode};

private:
    KV_DATA_CLASS_END(ProjectPitchControlSettings);
};
} // namespace KV::Data

// Stands outside the namespace because the macro opens the namespace cereal itself. The number is
// what save() and load() get as their version.
CEREAL_CLASS_VERSION(KV::Data::KvPitchControlSettings, 200)
