/*
 * Sets up, copies, hashes and stores the general settings: units, scope view options, studio info,
 * project preset and window geometry. Loading does more than read: it replaces an unusable zoom
 * and then announces the project preset id.
 */
#include "Components/ProjectData/ApplicationSettings/KvGeneralSettings.h"

#include "Components/ProjectData/ApplicationSettings/KvSharedSettingsPools.h"
#include "Components/ProjectData/Typewrapper/KvValueHash.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataGroupChangeContext.h"
#include "Components/ProjectData/Typewrapper/KvProjectDataTypeJson.h"
#include "Logging/KvLog.h"

namespace KV::Data
{
KvGeneralSettings::KvGeneralSettings()
{
    SharedSettingsPools::setDisplayUnitsPool(m_display_units);
    // The pool holds 50, 100 and 200, but load also accepts other positive values.
    m_scope_view_ruler_zoom_factor.setValuePool({50, 100, 200}, 200);
}

void KvGeneralSettings::assignFrom(const KvGeneralSettings& other)
{
    KvProjectDataGroupChangeContext context(ItemGroupId::ApplicationGeneralSettings);
    *this = other;
}

std::size_t KvGeneralSettings::getHash() const
{
    // Window size and position are stored but not hashed, so moving or resizing the window leaves
    // the hash as it was.
    return ValueHash::combined(m_display_units, m_scope_view_show_details, m_scope_view_show_legend,
                               m_scope_view_show_ruler, m_scope_view_ruler_zoom_factor, m_studio_info,
                               m_project_preset_id);
}

void KvGeneralSettings::save(cereal::JSONOutputArchive& archive, std::uint32_t) const
{
    archive(m_display_units, m_studio_info, m_project_preset_id, m_scope_view_show_details, m_scope_view_show_legend,
            m_scope_view_show_ruler, m_scope_view_ruler_zoom_factor, m_window_size_width, m_window_size_height,
            m_window_position_x, m_window_position_y);
}

void KvGeneralSettings::load(cereal::JSONInputArchive& archive, std::uint32_t)
{
    // Follows the order of save. If cereal throws here, neither the zoom check nor the
    // notification below is reached.
    archive(m_display_units, m_studio_info, m_project_preset_id, m_scope_view_show_details, m_scope_view_show_legend,
            m_scope_view_show_ruler, m_scope_view_ruler_zoom_factor, m_window_size_width, m_window_size_height,
            m_window_position_x, m_window_position_y);
    // Any other zoom the document holds is kept; one of 0 or below would
    // divide the scope view by it.
    if (const int zoom = m_scope_view_ruler_zoom_factor.get(); zoom <= 0)
    {
        // A stored zoom of 75 is not in the pool but passes the test above; 0 and -50 both end up
        // here.
        const int fallback = m_scope_view_ruler_zoom_factor.getDefault();
        KV_LOG(Warning, ProjectData,
               "Application settings document: ScopeViewRulerZoomFactor " << zoom << " is not above 0, ignored; "
                                                                          << fallback << " is used.");
        m_scope_view_ruler_zoom_factor.getValueRefForDocument() = fallback;
    }
    // Sent after every completed load, whether or not the id differs. It comes last so that a
    // listener finds the other settings loaded and the zoom corrected.
    m_project_preset_id.postManualNotification(Orlisk::Typewrapper::ChangeOptions::SendNotification,
                                               Orlisk::Typewrapper::ChangeSource::Setter);
}
} // namespace KV::Data
