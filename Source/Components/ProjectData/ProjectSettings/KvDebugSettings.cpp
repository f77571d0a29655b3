/*
 * Gives the three numeric debug items their minimum, maximum and standard value; they stay metric
 * whatever the display units are.
 */
#include "Components/ProjectData/ProjectSettings/KvDebugSettings.h"

#include "Components/ProjectData/ProjectSettings/KvUnitSystemRange.h"

namespace KV::Data
{
KvDebugSettings::KvDebugSettings()
{
    setUnitRange(m_debug_groove_start_diameter, KvUnitSystemRange{20.0, 300.0, 200.0});
    setUnitRange(m_debug_groove_pitch, KvUnitSystemRange{0.0, 0.5, 0.1});
    m_debug_groove_count.setRange(0, 50, 10);
}
} // namespace KV::Data
