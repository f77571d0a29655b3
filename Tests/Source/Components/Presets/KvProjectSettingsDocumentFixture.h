/*
 * Supplies one set of project settings and the exact JSON text that writing them must give. The
 * settings are filled through setStored, which writes straight into an item's value, while the
 * text is spelled out separately and not generated from the settings, so the two check each other.
 * A value, member or member order changed on one side must be changed on the other by hand. The
 * only part of the text that varies is the name of the root member.
 */
#pragma once

#include <string>

#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"

namespace KV::Test
{
// Stores the value as it stands, past the item's checks, as a document does.
template <class Item, class Value>
void setStored(Item& item, Value value)
{
    // The cast builds the item's own value type from a plain argument, so the same helper takes an
    // enum value, a bool or a double such as 0.35.
    item.getValueRef() = typename Item::ValueType(value);
}

// Project settings with a value of their own in every stored item, chosen to
// differ from the defaults and to exercise the number forms.
inline void fillProjectSettings(KV::Data::KvProjectSettings& settings)
{
    using namespace KV::Data;
    // The groups are bound by reference; a copy would take the stores and leave the caller's
    // settings unchanged.
    auto& lathe = settings.m_layout_settings.m_lathe_settings;
    setStored(lathe.m_lathe_model, KvLatheModel::VMS70);
    setStored(lathe.m_pitch_computer, KvPitchComputer::Pitch18);
    setStored(lathe.m_input_sensitivity, -6.0);
    setStored(lathe.m_velocity_calibration, KvVelocityCalibration::NAB);
    // The test of a failed load cuts this member out by its exact text, 0.35 included, and relies
    // on its being the last one of the lathe object. Change the value or the order there too.
    setStored(lathe.m_peak_velocity, 0.35);

    auto& pitch = settings.m_layout_settings.m_pitch_control_settings;
    setStored(pitch.m_automation_enabled, false);
    setStored(pitch.m_min_land, 0.005);
    setStored(pitch.m_min_depth_reduction, 0.02);
    setStored(pitch.m_vertical_offset, -3.5);
    // Negative zero equals 0.0 in a comparison of doubles, but the document must show it as -0.0,
    // so the text comparison proves that the sign is kept.
    setStored(pitch.m_lateral_offset, -0.0);
    setStored(pitch.m_auto_echo, false);
    setStored(pitch.m_pitch_control_algorithm, KvPitchControlAlgorithm::Slow);
    setStored(pitch.m_pitch_control_mode, KvPitchControlMode::Norm);

    auto& record = settings.m_layout_settings.m_record_settings;
    setStored(record.m_record_layout, KvRecordLayout::SevenInch);
    setStored(record.m_playback_speed, KvPlaybackSpeed::FourtyFive);
    setStored(record.m_lead_in_start_diameter, 174.5);
    setStored(record.m_lead_in_end_diameter, 172.0);
    setStored(record.m_audio_end_diameter, 106.0);
    setStored(record.m_lock_out_diameter, 98.425);

    auto& groove = settings.m_layout_settings.m_groove_settings;
    setStored(groove.m_basic_width, 0.064);
    setStored(groove.m_second_width, 0.04);
    // This value has no counterpart in the document. It is set so that a writer that began to
    // store MinimumWidth would give a text that differs, and so that a reader can tell 0.123 from
    // a value of its own.
    setStored(groove.m_minimum_width, 0.123);
    setStored(groove.m_safety_groove, false);
    setStored(groove.m_lead_in_pitch, 0.8);
    setStored(groove.m_lead_in_second_width, false);
    setStored(groove.m_lead_in_revolutions, 1.5);
    setStored(groove.m_marker_pitch, 1.6);
    setStored(groove.m_marker_time, 2.0);
    setStored(groove.m_marker_second_width, false);
    setStored(groove.m_lead_out_pitch, 3.0);
    setStored(groove.m_lead_out_second_width, false);

    auto& analysis = settings.m_analysis_settings;
    setStored(analysis.m_issue_sorting, KvIssueSorting::Relevance);
    setStored(analysis.m_issue_level_filter, KvIssueFilter::WarningsOnly);
    setStored(analysis.m_groove_width_warning_threshold, 0.02);
    setStored(analysis.m_groove_depth_warning_threshold, 0.01);
    setStored(analysis.m_land_width_warning_threshold, 0.0025);
    // Five digits before the point and three after it must come out in full as 12345.678, without
    // an exponent or rounding.
    setStored(analysis.m_stylus_velocity_warning_threshold, 12345.678);

    setStored(settings.m_preview_settings.m_preview_stylus, KvPreviewStylus::Elliptical);
    setStored(settings.m_preview_settings.m_preview_cartridge, KvPreviewCartridge::MovingCoil);
}

// The document of fillProjectSettings under the root member `root`, written
// out by hand from the layout of the form: every object opens with its class
// version, MinimumWidth and the debug settings are absent, whole numbers keep
// one decimal place, no line break at the end.
inline std::string projectSettingsDocument(const std::string& root)
{
    // The root name is put between two fixed parts: with "settings" the second line reads
    // "settings": { after four spaces. From the raw string on, each space and line break belongs
    // to the expected text, so the indentation of four spaces per level must not be reformatted to
    // suit the code around it.
    return "{\n"
           "    \"" +
           root +
           "\": {\n"
           R"(        "cereal_class_version": 200,
        "layout": {
            "cereal_class_version": 200,
            "lathe": {
                "cereal_class_version": 200,
                "LatheModel": "VMS70",
                "PitchComputer": "Pitch18",
                "InputSensitivity": -6.0,
                "VelocityCalibration": "NAB",
                "PeakVelocity": 0.35
            },
            "pitch_control": {
                "cereal_class_version": 200,
                "AutomationEnabled": false,
                "MinLand": 0.005,
                "MinDepthReduction": 0.02,
                "VerticalOffset": -3.5,
                "LateralOffset": -0.0,
                "AutoEcho": false,
                "PitchControlAlgorithm": "Slow",
                "PitchControlMode": "Norm"
            },
            "record": {
                "cereal_class_version": 200,
                "RecordLayout": "SevenInch",
                "PlaybackSpeed": "FourtyFive",
                "LeadInStartDiameter": 174.5,
                "LeadInEndDiameter": 172.0,
                "AudioEndDiameter": 106.0,
                "LockOutDiameter": 98.425
            },
            "groove": {
                "cereal_class_version": 200,
                "BasicWidth": 0.064,
                "SecondWidth": 0.04,
                "SafetyGroove": false,
                "LeadInPitch": 0.8,
                "LeadInSecondWidth": false,
                "LeadInRevolutions": 1.5,
                "MarkerPitch": 1.6,
                "MarkerTime": 2.0,
                "MarkerSecondWidth": false,
                "LeadOutPitch": 3.0,
                "LeadOutSecondWidth": false
            }
        },
        "analysis": {
            "cereal_class_version": 200,
            "IssueSorting": "Relevance",
            "IssueLevelFilter": "WarningsOnly",
            "GrooveWidthWarningThreshold": 0.02,
            "GrooveDepthWarningThreshold": 0.01,
            "LandWidthWarningThreshold": 0.0025,
            "StylusVelocityWarningThreshold": 12345.678
        },
        "preview": {
            "cereal_class_version": 200,
            "PreviewStylus": "Elliptical",
            "PreviewCartridge": "MovingCoil"
        }
    }
})";
}
} // namespace KV::Test
