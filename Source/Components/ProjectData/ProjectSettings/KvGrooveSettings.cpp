/*
 * Defines the ranges of the groove widths and pitches in both unit systems and keeps the record's
 * items in line with the units in use. Construction applies the metric ranges and then registers;
 * the base class receives the notifications and leads a change of units to setDisplayUnits(). The
 * ranges are held in millimetres in both systems, so switching changes limits and standard values
 * but not the unit of storage. The hash and the archive cover different sets of items, so a new
 * item needs a decision for each.
 */
#include "Components/ProjectData/ProjectSettings/KvGrooveSettings.h"

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnitsSource.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/ProjectSettings/KvUnitSystemRange.h"
#include "Utilities/KvAssertUtils.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"

namespace KV::Data
{
namespace
{
using units::length::millimeter_t;
using units::time::second_t;

// Widths: imperial 0.8 to 4.8 thousandths of an inch (2, second width 2.75),
// minimum width 1.2 to 2.4 (1.5). Lead-in and marker pitch: 18 to 14 lines
// per inch (16); lead-out pitch 6 to 2 lines per inch (4).
constexpr KvUnitSystemRange basic_width_metric{0.02, 0.12, 0.05};
// Thousandths of an inch times 0.0254: 0.8 gives 0.02032 mm, 4.8 gives 0.12192 mm and 2 gives
// 0.0508 mm.
constexpr KvUnitSystemRange basic_width_imperial{0.02032, 0.12192, 0.0508};
// The second width is constructed with 0.075; a switch to metric gives 0.07.
constexpr double second_width_constructed = 0.075;
constexpr KvUnitSystemRange second_width_metric{0.02, 0.12, 0.07};
constexpr KvUnitSystemRange second_width_imperial{0.02032, 0.12192, 0.06985};
constexpr KvUnitSystemRange minimum_width_metric{0.03, 0.06, 0.04};
constexpr KvUnitSystemRange minimum_width_imperial{0.03048, 0.06096, 0.0381};
constexpr KvUnitSystemRange lead_in_pitch_metric{0.8, 1.6, 1.2};
// A pitch is 25.4 mm divided by the lines per inch, so the larger count gives the lower limit:
// 25.4 / 18 = 1.411, 25.4 / 14 = 1.814 and 25.4 / 16 = 1.5875.
constexpr KvUnitSystemRange lead_in_pitch_imperial{1.411111111111111, 1.8142857142857143, 1.5875};
constexpr KvUnitSystemRange lead_out_pitch_metric{3.2, 9.6, 6.4};
constexpr KvUnitSystemRange lead_out_pitch_imperial{4.2333333333333325, 12.7, 6.35};
// The same in both unit systems.
constexpr KvUnitSystemRange lead_in_revolutions_range{2.5, 4.5, 3.0};
} // namespace

KvGrooveSettings::KvGrooveSettings()
{
    setUnitRange(m_basic_width, basic_width_metric);
    setUnitRange(m_second_width, second_width_metric, second_width_constructed);
    setUnitRange(m_minimum_width, minimum_width_metric);
    setUnitRange(m_lead_in_pitch, lead_in_pitch_metric);
    // The marker pitch shares the lead-in range, here and in setDisplayUnits(); changing that
    // constant moves both.
    setUnitRange(m_marker_pitch, lead_in_pitch_metric);
    setUnitRange(m_lead_out_pitch, lead_out_pitch_metric);
    setUnitRange(m_lead_in_revolutions, lead_in_revolutions_range);
    // Marker times come from this fixed list, not from a continuous range.
    m_marker_time.setValuePool(
        {second_t(0.3), second_t(0.6), second_t(0.9), second_t(1.2), second_t(1.8), second_t(3.6)}, second_t(0.9));
    registerForNotifications();
}

KvGrooveSettings::~KvGrooveSettings()
{
    unregisterFromNotifications();
}

std::size_t KvGrooveSettings::getHash() const
{
    return ValueHash::combined(m_basic_width, m_second_width, m_minimum_width, m_safety_groove, m_lead_in_pitch,
                               m_lead_in_second_width, m_marker_pitch, m_marker_time, m_marker_second_width,
                               m_lead_out_pitch, m_lead_out_second_width);
}

// Only lengths are switched. The lead-in revolutions and the marker time are no lengths and keep
// what the constructor gave them.
void KvGrooveSettings::setDisplayUnits(bool metric)
{
    applyUnitSystemRange(m_basic_width, selectUnitSystem(metric, basic_width_metric, basic_width_imperial));
    applyUnitSystemRange(m_second_width, selectUnitSystem(metric, second_width_metric, second_width_imperial));
    applyUnitSystemRange(m_minimum_width, selectUnitSystem(metric, minimum_width_metric, minimum_width_imperial));
    applyUnitSystemRange(m_lead_in_pitch, selectUnitSystem(metric, lead_in_pitch_metric, lead_in_pitch_imperial));
    applyUnitSystemRange(m_marker_pitch, selectUnitSystem(metric, lead_in_pitch_metric, lead_in_pitch_imperial));
    applyUnitSystemRange(m_lead_out_pitch, selectUnitSystem(metric, lead_out_pitch_metric, lead_out_pitch_imperial));
}

void KvGrooveSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(m_basic_width, m_second_width, m_safety_groove, m_lead_in_pitch, m_lead_in_second_width,
            m_lead_in_revolutions, m_marker_pitch, m_marker_time, m_marker_second_width, m_lead_out_pitch,
            m_lead_out_second_width);
}

// MinimumWidth keeps the value it had before loading.
void KvGrooveSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    archive(m_basic_width, m_second_width, m_safety_groove, m_lead_in_pitch, m_lead_in_second_width,
            m_lead_in_revolutions, m_marker_pitch, m_marker_time, m_marker_second_width, m_lead_out_pitch,
            m_lead_out_second_width);
}
} // namespace KV::Data
