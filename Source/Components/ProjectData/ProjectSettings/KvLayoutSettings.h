#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ProjectSettings/KvGrooveSettings.h"
#include "Components/ProjectData/ProjectSettings/KvLatheSettings.h"
#include "Components/ProjectData/ProjectSettings/KvPitchControlSettings.h"
#include "Components/ProjectData/ProjectSettings/KvRecordSettings.h"
#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// Everything the groove layout needs to know about the lathe, the pitch
// control, the record and the groove.
class KvLayoutSettings
{
public:
    KvLayoutSettings() = default;
    KvLayoutSettings(const KvLayoutSettings& other) = default;
    KvLayoutSettings& operator=(const KvLayoutSettings& other) = default;

    // Copies the four records as one change of the layout settings and, for
    // any origin but NoMessage, posts LayoutSettingsChanged with the origin.
    void assignFrom(const KvLayoutSettings& other, SettingsChangeOrigin origin);
    std::size_t getHash() const;
    // The time of one disc revolution: 1.8 s at 33 1/3 rpm, otherwise that of 45 rpm.
    double getSecondsPerRevolution() const;

    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(LayoutSettings);

public:
    KvLatheSettings m_lathe_settings;
    KvPitchControlSettings m_pitch_control_settings;
    KvRecordSettings m_record_settings;
    KvGrooveSettings m_groove_settings;

private:
    KV_DATA_CLASS_END(LayoutSettings);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvLayoutSettings, 200)
