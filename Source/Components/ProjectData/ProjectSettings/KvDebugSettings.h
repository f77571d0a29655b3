/*
 * Groups the debug switches with three numbers describing a test groove. The switches start as
 * false right here, while the numbers get their ranges in the constructor. Without a notification
 * base class the record has nothing to register, so the default copy members are enough.
 */
#pragma once

#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace KV::Data
{
// Switches that turn off or vary steps of the groove processing during
// development. Held in memory only: never saved, never hashed.
class KvDebugSettings
{
public:
    KvDebugSettings();
    KvDebugSettings(const KvDebugSettings& other) = default;
    KvDebugSettings& operator=(const KvDebugSettings& other) = default;

private:
    KV_DATA_CLASS_BEGIN(ProjectDebugSettings);

public:
    KvSettingsFlagItem m_debug_bypass_tracing{ItemId::DebugBypassTracing, false};
    KvSettingsFlagItem m_debug_bypass_pre_processing{ItemId::DebugBypassPreProcessing, false};
    KvSettingsFlagItem m_debug_write_concentric_groove{ItemId::DebugWriteConcentricGroove, false};
    KvSettingsFlagItem m_debug_write_groove_fragment{ItemId::DebugWriteGrooveFragment, false};
    // Runs from 20 to 300 mm with standard value 200.
    KvMillimetreRangeItem m_debug_groove_start_diameter{ItemId::DebugGrooveStartDiameter};
    KvMillimetreRangeItem m_debug_groove_pitch{ItemId::DebugGroovePitch};
    // A whole number from 0 to 50 with standard value 10.
    KvSettingsIntRangeItem m_debug_groove_count{ItemId::DebugGrooveCount};
    KvSettingsFlagItem m_debug_equidistant_groove{ItemId::DebugEquidistantGroove, false};

private:
    KV_DATA_CLASS_END(ProjectDebugSettings);
};
} // namespace KV::Data
