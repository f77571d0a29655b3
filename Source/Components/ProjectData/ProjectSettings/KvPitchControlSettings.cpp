/*
 * Builds the pitch control record: the constructor gives the items their ranges, pools and
 * defaults, then registers for notifications, and the destructor unregisters. When the display
 * units change, setDisplayUnits() swaps the range of the minimum land. The hash, save() and load()
 * each go through the same eight items, so a new setting has to be added to all three.
 */
#include "Components/ProjectData/ProjectSettings/KvPitchControlSettings.h"

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/ProjectSettings/KvUnitSystemRange.h"
#include "Utilities/KvAssertUtils.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
namespace
{
using units::KV::level::pseudo_dB_t;
using units::length::millimeter_t;

// Imperial: 5 and 0.4 thousandths of an inch.
constexpr KvUnitSystemRange min_land_metric{0.0, 0.12, 0.01};
// The limits differ as well as the default: 0.125 mm lies inside this range but above the metric
// maximum of 0.12 mm.
constexpr KvUnitSystemRange min_land_imperial{0.0, 0.127, 0.01016};

const std::vector<pseudo_dB_t>& offsetPool()
{
    // Shared by the vertical and the lateral offset. The steps are uneven, 0.5 up to 1.0 and then
    // 1.0 up to 3.0, and the pool reaches further up than down.
    static const std::vector<pseudo_dB_t> pool{pseudo_dB_t(-1.5), pseudo_dB_t(-1.0), pseudo_dB_t(-0.5),
                                               pseudo_dB_t(0.0),  pseudo_dB_t(0.5),  pseudo_dB_t(1.0),
                                               pseudo_dB_t(2.0),  pseudo_dB_t(3.0)};
    return pool;
}
} // namespace

KvPitchControlSettings::KvPitchControlSettings()
{
    // The record starts with the metric range; the imperial one comes in only through
    // setDisplayUnits(false).
    setUnitRange(m_min_land, min_land_metric);
    m_min_depth_reduction.setValuePool(
        {millimeter_t(0.0), millimeter_t(0.005), millimeter_t(0.01), millimeter_t(0.015)}, millimeter_t(0.0));
    m_vertical_offset.setValuePool(offsetPool(), pseudo_dB_t(0.0));
    m_lateral_offset.setValuePool(offsetPool(), pseudo_dB_t(0.0));
    m_pitch_control_algorithm.setValuePool({KvPitchControlAlgorithm::Fast, KvPitchControlAlgorithm::Slow},
                                           KvPitchControlAlgorithm::Fast);
    m_pitch_control_mode.setValuePool({KvPitchControlMode::Eco, KvPitchControlMode::Norm}, KvPitchControlMode::Eco);
    // Last, so that no notification can reach the record before its ranges and pools are set.
    registerForNotifications();
}

KvPitchControlSettings::~KvPitchControlSettings()
{
    // Done in this destructor's body, while the items still exist; they are destroyed right after
    // it.
    unregisterFromNotifications();
}

std::size_t KvPitchControlSettings::getHash() const
{
    return ValueHash::combined(m_automation_enabled, m_min_land, m_min_depth_reduction, m_vertical_offset,
                               m_lateral_offset, m_auto_echo, m_pitch_control_algorithm, m_pitch_control_mode);
}

void KvPitchControlSettings::setDisplayUnits(bool metric)
{
    applyUnitSystemRange(m_min_land, selectUnitSystem(metric, min_land_metric, min_land_imperial));
}

void KvPitchControlSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(m_automation_enabled, m_min_land, m_min_depth_reduction, m_vertical_offset, m_lateral_offset, m_auto_echo,
            m_pitch_control_algorithm, m_pitch_control_mode);
}

void KvPitchControlSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    // Same order as in save(), since the items are passed without names. The version is ignored,
    // so a changed list would be read from older projects as if they had it too.
    archive(m_automation_enabled, m_min_land, m_min_depth_reduction, m_vertical_offset, m_lateral_offset, m_auto_echo,
            m_pitch_control_algorithm, m_pitch_control_mode);
}
} // namespace KV::Data
