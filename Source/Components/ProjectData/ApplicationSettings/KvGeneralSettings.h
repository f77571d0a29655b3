#pragma once

#include <cstddef>
#include <cstdint>

#include <cereal/cereal.hpp>

#include "Components/ProjectData/ApplicationSettings/KvDisplayUnits.h"
#include "Components/ProjectData/ProjectSettings/KvSettingsItems.h"
#include "Components/ProjectData/Typewrapper/KvDataClassMarkers.h"

namespace cereal
{
class JSONOutputArchive;
class JSONInputArchive;
} // namespace cereal

namespace KV::Data
{
// The user's general choices: display units, groove scope options, main
// window bounds, studio text and the id of the default preset.
class KvGeneralSettings
{
public:
    KvGeneralSettings();
    KvGeneralSettings(const KvGeneralSettings& other) = default;
    KvGeneralSettings& operator=(const KvGeneralSettings& other) = default;

    // Copies as one change of the item group.
    void assignFrom(const KvGeneralSettings& other);
    // The window bounds do not enter the hash.
    std::size_t getHash() const;

    // Reading ends with a change report of ProjectPresetId, so that the
    // default preset id read from the file reaches its listeners.
    void save(cereal::JSONOutputArchive& archive, std::uint32_t version) const;
    void load(cereal::JSONInputArchive& archive, std::uint32_t version);

private:
    KV_DATA_CLASS_BEGIN(ApplicationGeneralSettings);

public:
    KvSettingsEnumItem<KvDisplayUnits> m_display_units{ItemId::DisplayUnits};
    KvSettingsFlagItem m_scope_view_show_details{ItemId::ScopeViewShowDetails, false};
    KvSettingsFlagItem m_scope_view_show_legend{ItemId::ScopeViewShowLegend, false};
    KvSettingsFlagItem m_scope_view_show_ruler{ItemId::ScopeViewShowRuler, true};
    KvSettingsIntPoolItem m_scope_view_ruler_zoom_factor{ItemId::ScopeViewRulerZoomFactor};
    KvSettingsIntItem m_window_size_width{ItemId::WindowSizeWidth, 0};
    KvSettingsIntItem m_window_size_height{ItemId::WindowSizeHeight, 0};
    KvSettingsIntItem m_window_position_x{ItemId::WindowPositionX, 0};
    KvSettingsIntItem m_window_position_y{ItemId::WindowPositionY, 0};
    KvSettingsTextItem m_studio_info{ItemId::StudioInfo, std::string()};
    KvSettingsUuidItem m_project_preset_id{ItemId::ProjectPresetId};

private:
    KV_DATA_CLASS_END(ApplicationGeneralSettings);
};
} // namespace KV::Data

CEREAL_CLASS_VERSION(KV::Data::KvGeneralSettings, 200)
