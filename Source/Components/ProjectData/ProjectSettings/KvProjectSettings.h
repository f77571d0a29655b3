#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ProjectSettings/KvAnalysisSettings.h"
#include "Components/ProjectData/ProjectSettings/KvDebugSettings.h"
#include "Components/ProjectData/ProjectSettings/KvLayoutSettings.h"
#include "Components/ProjectData/ProjectSettings/KvPreviewSettings.h"
#include "Components/ProjectData/ProjectSettings/SettingsChangeOrigin.h"
#include "Components/ProjectData/Typewrapper/ItemGroupId.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The settings of one project: layout, analysis, analog preview and the
// development switches. The debug settings are neither saved nor hashed.
class KvProjectSettings
{
public:
    KvProjectSettings() = default;
    KvProjectSettings(const KvProjectSettings& other) = default;

    // Copies everything as one change of the project settings; the layout,
    // analysis and preview settings post their messages for any origin but NoMessage.
    void assignFrom(const KvProjectSettings& other, SettingsChangeOrigin origin);
    std::size_t getHash() const;

    // The members "layout", "analysis" and "preview" of the enclosing object.
    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    ItemGroupId m_item_group_id = ItemGroupId::ProjectSettings;
    dataClassBegin m_kv_data_class_begin{m_item_group_id, KV_DATA_MARKER_LOCATION};

public:
    KvLayoutSettings m_layout_settings;
    KvAnalysisSettings m_analysis_settings;
    KvPreviewSettings m_preview_settings;
    KvDebugSettings m_debug_settings;

private:
    dataClassEnd m_kv_data_class_end{m_item_group_id, KV_DATA_MARKER_LOCATION};
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvProjectSettings, 200)
