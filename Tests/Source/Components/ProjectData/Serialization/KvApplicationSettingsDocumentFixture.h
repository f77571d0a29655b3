/*
 * Provides one set of application settings in two forms: a function that fills the objects and the
 * JSON text that stands for the same values. A test can save the filled settings and compare the
 * text, or load the text and compare the items. The two are matched by hand, so a changed value or
 * a new stored item has to be entered in both. The text is a raw literal, interrupted once because
 * the byte escapes for a non-ASCII letter would not be interpreted inside it.
 */
#pragma once

#include <JuceHeader.h>

#include <string>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Source/Components/Presets/KvProjectSettingsDocumentFixture.h"
#include "Utilities/KvUuid.h"

namespace KV::Test
{
// Application settings with a value of their own in every stored item.
inline void fillApplicationSettings(KV::Data::KvApplicationSettings& settings)
{
    using namespace KV::Data;
    auto& general = settings.m_general_settings;
    setStored(general.m_display_units, KvDisplayUnits::Imperial);
    // Covers two text cases: the quotes need a backslash in JSON, and the letter Ø is given as its
    // two UTF-8 bytes, which the document holds unescaped. The hex escape ends at 98 only because
    // the r after it is not a hex digit; a letter from a to f there would be read as part of it.
    setStored(general.m_studio_info, std::string("Studio \"North\" \xc3\x98rsted"));
    // Given with hyphens and capitals, but stored as the same 32 digits in lower case without
    // hyphens.
    setStored(general.m_project_preset_id, KV::Util::KvUuid(juce::String("00112233-4455-6677-8899-AABBCCDDEEFF")));
    setStored(general.m_scope_view_show_details, true);
    setStored(general.m_scope_view_show_legend, true);
    setStored(general.m_scope_view_show_ruler, false);
    setStored(general.m_scope_view_ruler_zoom_factor, 4);
    setStored(general.m_window_size_width, 1280);
    setStored(general.m_window_size_height, 800);
    // A negative position, so the sign has to survive storing as well.
    setStored(general.m_window_position_x, -12);
    setStored(general.m_window_position_y, 40);

    auto& folders = settings.m_project_data_settings;
    // juce::File expects absolute paths. The three folders differ in their last part, so
    // directories swapped between items would show up in a comparison.
    setStored(folders.m_default_temp_data_directory, juce::File("/srv/kv/temp"));
    setStored(folders.m_default_project_data_directory, juce::File("/srv/kv/projects"));
    setStored(folders.m_default_audio_data_directory, juce::File("/srv/kv/audio"));

    // The preview, lathe master and issue groups share item names such as ExportPath. Their paths
    // differ, as do the audio formats of the first two, which reveals a value that ends up in the
    // wrong group.
    auto& preview = settings.m_export_settings.m_export_preview_settings;
    setStored(preview.m_export_audio_format, KvExportAudioFormat::FLAC);
    setStored(preview.m_export_merge_tracks, false);
    setStored(preview.m_export_normalize_audio, true);
    setStored(preview.m_export_include_issues, true);
    setStored(preview.m_export_path, juce::File("/srv/kv/preview"));

    auto& master = settings.m_export_settings.m_export_lathe_master_settings;
    setStored(master.m_export_audio_format, KvExportAudioFormat::WAV24);
    setStored(master.m_export_merge_tracks, false);
    setStored(master.m_export_normalize_audio, true);
    setStored(master.m_export_include_issues, true);
    // The document holds this item as the number 1, whereas DisplayUnits and
    // DisplayUnitsExportIssues hold the same value as the name "Imperial". The text has to keep
    // that difference.
    setStored(master.m_display_units_export_lathe_master, KvDisplayUnits::Imperial);
    setStored(master.m_export_include_track_list, false);
    setStored(master.m_export_path, juce::File("/srv/kv/master"));

    auto& issues = settings.m_export_settings.m_export_issue_settings;
    setStored(issues.m_export_issue_format, KvExportIssueFormat::Csv);
    setStored(issues.m_display_units_export_issues, KvDisplayUnits::Imperial);
    setStored(issues.m_issue_sorting, KvIssueSorting::Relevance);
    setStored(issues.m_issue_level_filter, KvIssueFilter::ErrorsOnly);
    setStored(issues.m_export_issue_width, false);
    setStored(issues.m_export_issue_depth, false);
    setStored(issues.m_export_issue_land, false);
    setStored(issues.m_export_issue_velocity, false);
    setStored(issues.m_export_path, juce::File("/srv/kv/issues"));

    // Assigned directly instead of through setStored(). The document lists the paths as a plain
    // array in this order, with no class version of its own.
    settings.m_recent_projects = {"/srv/kv/projects/one.kvp", "/srv/kv/projects/two.kvp"};
}

// "app_settings.json" of fillApplicationSettings, written out by hand from
// the document's layout.
inline const std::string application_settings_document = R"({
    "application_settings": {
        "cereal_class_version": 200,
        "general": {
            "cereal_class_version": 200,
            "DisplayUnits": "Imperial",
            "StudioInfo": "Studio \"North\" )"
                                                         "\xc3\x98"
                                                         R"(rsted",
            "ProjectPresetId": "00112233445566778899aabbccddeeff",
            "ScopeViewShowDetails": true,
            "ScopeViewShowLegend": true,
            "ScopeViewShowRuler": false,
            "ScopeViewRulerZoomFactor": 4,
            "WindowSizeWidth": 1280,
            "WindowSizeHeight": 800,
            "WindowPositionX": -12,
            "WindowPositionY": 40
        },
        "project_data": {
            "cereal_class_version": 200,
            "DefaultTempDataDirectory": "/srv/kv/temp",
            "DefaultProjectDataDirectory": "/srv/kv/projects",
            "DefaultAudioDataDirectory": "/srv/kv/audio"
        },
        "project_export": {
            "cereal_class_version": 200,
            "preview": {
                "cereal_class_version": 200,
                "ExportAudioFormat": "FLAC",
                "ExportMergeTracks": false,
                "ExportNormalizeAudio": true,
                "ExportIncludeIssues": true,
                "ExportPath": "/srv/kv/preview"
            },
            "lathe_master": {
                "cereal_class_version": 200,
                "ExportAudioFormat": "WAV24",
                "ExportMergeTracks": false,
                "ExportNormalizeAudio": true,
                "ExportIncludeIssues": true,
                "DisplayUnitsExportLatheMaster": 1,
                "ExportIncludeTrackList": false,
                "ExportPath": "/srv/kv/master"
            },
            "issues": {
                "cereal_class_version": 200,
                "ExportIssueFormat": "Csv",
                "DisplayUnitsExportIssues": "Imperial",
                "IssueSorting": "Relevance",
                "IssueLevelFilter": "ErrorsOnly",
                "ExportIssueWidth": false,
                "ExportIssueDepth": false,
                "ExportIssueLand": false,
                "ExportIssueVelocity": false,
                "ExportPath": "/srv/kv/issues"
            }
        },
        "recent_projects": [
            "/srv/kv/projects/one.kvp",
            "/srv/kv/projects/two.kvp"
        ]
    }
})";
} // namespace KV::Test
