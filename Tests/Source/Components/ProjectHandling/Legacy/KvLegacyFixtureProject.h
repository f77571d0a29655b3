/*
 * Builds one project document of the older format and checks, value by value, that the records
 * filled from it hold what they should. makeFixtureProject() gives the document model; a test
 * writes it out, reads it and hands the filled records to expectFixtureProject(), which walks
 * through settings, sides, tracks and audio. The expected numbers are written out a second time
 * instead of being taken from the model, so a change in one place has to be repeated in the other.
 * fixtureSettings() keeps a column for each format because two settings read differently.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "Components/ProjectData/ApplicationSettings/KvApplicationSettings.h"
#include "Components/ProjectData/Effects/KvAudioEffectGain.h"
#include "Components/ProjectData/KvProjectData.h"
#include "Components/ProjectData/Metadata/KvProjectMetadata.h"
#include "Components/ProjectData/ProjectSettings/KvProjectSettings.h"
#include "Infrastructure/SampleRate/KvSampleRateHandler.h"
#include "Test/TestData/KvLegacyDocumentBuilder.h"

namespace KV::Test
{
// The fixture project of the older format and what the current records must
// hold after reading it. Side A cuts "master_a" (3000 samples) into two
// tracks; side B takes one track of "master_b" (1500 samples) and names
// "master_c" without markers (that file never exists). The expected values
// are the document's own numbers, or worked out by hand where the reader
// converts them.
inline constexpr int fixture_master_a_length = 3000;
// Outro starts at 500 and takes 1000 samples, so it ends exactly at this length; a shorter file
// would leave the marker reaching past its end.
inline constexpr int fixture_master_b_length = 1500;

// `version` is a juce::var because tests give it as text ("1.1.0") or as a number (110). A caller
// that passes its own `side_a_capacity` must pass the same value to expectFixtureProject(), whose
// default is also 0.42.
inline KvLegacyProject makeFixtureProject(const juce::var& version, double side_a_capacity = 0.42)
{
    KvLegacyProject project;
    project.version = version;
    project.id = "0123456789abcdef0123456789abcdef";
    // The title holds a character outside ASCII, written as two UTF-8 bytes, so it has to go
    // through fromUTF8; it also shows whether reading keeps the encoding.
    project.title = juce::String::fromUTF8("Night Sessions \xc3\xa4");
    project.sample_rate = 44100.0;
    // The same settings are used for every `version`, so where the expected values differ between
    // formats, the difference comes from how the reader treats the version.
    project.settings = legacySettingsVersion101();
    // Has to come after the assignment above, which replaces the whole settings list.
    setSetting(project.settings, "LayoutSettingsDisplayUnits", "LayoutSettingsDisplayUnitsMetric");
    // The markers of side A meet without a gap: Intro covers samples 0 to 999 and Song 1000 to
    // 2999, the last one of the file. The first number of each side is the sum of its marker
    // lengths, 1000 + 2000 = 3000 and 1000; the 800 samples of master_c add nothing because no
    // marker takes them.
    project.sides = {
        KvLegacySide{fixture_master_a_length, side_a_capacity, true, -1.5,
                     {KvLegacyTrackEntry{"master_a", fixture_master_a_length,
                                         {KvLegacyMarker{"Intro", 0, 1000, true, 1.0},
                                          KvLegacyMarker{"Song", 1000, 2000, false, -2.0}}}}},
        KvLegacySide{1000, 0.1, false, 3.0,
                     {KvLegacyTrackEntry{"master_b", fixture_master_b_length,
                                         {KvLegacyMarker{"Outro", 500, 1000, true, 0.5}}},
                      KvLegacyTrackEntry{"master_c", 800, {}}}},
    };
    return project;
}

// The records one load fills.
struct KvLegacyRecordsView
{
    // References only, so the records must outlive the view.
    const KV::Data::KvProjectMetadata& metadata;
    const KV::Data::KvProjectSettings& settings;
    const KV::Data::KvApplicationSettings& application_settings;
    const KV::Data::KvProjectData& project;
};

// Lets switches share the double-valued settings table with lengths and enumerations: true is 1,
// false is 0.
inline double asNumber(bool value)
{
    return value ? 1.0 : 0.0;
}
// Goes by the numeric value of the enumerator, so renumbering an enumeration changes what
// fixtureSettings() has to expect.
template <class E>
    requires std::is_enum_v<E>
double asNumber(E value)
{
    return static_cast<double>(static_cast<int>(value));
}

inline double gainOf(const KV::Data::KvAudioEffectsContainer& effects)
{
    // The result is used at once, so the container has to hold a gain effect.
    return effects.getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>()->AudioGain.get().value();
}
inline bool gainEnabled(const KV::Data::KvAudioEffectsContainer& effects)
{
    return effects.getEffect<KV::Data::KvEffectId::Gain, KV::Data::KvAudioEffectGain>()->EffectEnabled.get();
}

struct KvExpectedSetting
{
    const char* item;
    std::function<double(const KvLegacyRecordsView&)> value;
    // Used when the caller of expectFixtureProject() passes false for `version_101`; the field
    // below serves 1.0.1 and also 1.0.0.
    double version_110;
    double version_101;
};

// The fixture's settings as the current records hold them, for both formats.
inline const std::vector<KvExpectedSetting>& fixtureSettings()
{
    using View = KvLegacyRecordsView;
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Just two rows differ between the columns: the velocity calibration, 1 against 2, and
    // the minimum depth reduction, 0.015 against 0.01. The document's peak velocity of 10 is
    // converted on reading: 10 / 1.41421 = 7.07107.
    static const std::vector<KvExpectedSetting> values{
        {"DisplayUnits", [](const View& r) { return asNumber(r.application_settings.m_general_settings.m_display_units.get()); }, 0, 0},
        {"InputSensitivity", [](const View& r) { return r.settings.m_layout_settings.m_lathe_settings.m_input_sensitivity.get().value(); }, -6.5, -6.5},
        {"VelocityCalibration NAB, or Custom in the first format", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_lathe_settings.m_velocity_calibration.get()); }, 1, 2},
        {"PeakVelocity 10 / sqrt 2", [](const View& r) { return r.settings.m_layout_settings.m_lathe_settings.m_peak_velocity.get().value(); }, 7.0710678118654755, 7.0710678118654755},
        {"PlaybackSpeed FourtyFive", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_record_settings.m_playback_speed.get()); }, 1, 1},
        {"RecordLayout SevenInch", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_record_settings.m_record_layout.get()); }, 2, 2},
        {"LeadInStartDiameter", [](const View& r) { return r.settings.m_layout_settings.m_record_settings.m_lead_in_start_diameter.get().value(); }, 172.5, 172.5},
        {"LeadInEndDiameter", [](const View& r) { return r.settings.m_layout_settings.m_record_settings.m_lead_in_end_diameter.get().value(); }, 168.5, 168.5},
        {"AudioEndDiameter", [](const View& r) { return r.settings.m_layout_settings.m_record_settings.m_audio_end_diameter.get().value(); }, 106.5, 106.5},
        {"LockOutDiameter", [](const View& r) { return r.settings.m_layout_settings.m_record_settings.m_lock_out_diameter.get().value(); }, 98.5, 98.5},
        {"MinDepthReduction from the format's key", [](const View& r) { return r.settings.m_layout_settings.m_pitch_control_settings.m_min_depth_reduction.get().value(); }, 0.015, 0.01},
        {"BasicWidth", [](const View& r) { return r.settings.m_layout_settings.m_groove_settings.m_basic_width.get().value(); }, 0.06, 0.06},
        {"SecondWidth", [](const View& r) { return r.settings.m_layout_settings.m_groove_settings.m_second_width.get().value(); }, 0.08, 0.08},
        {"MinLand", [](const View& r) { return r.settings.m_layout_settings.m_pitch_control_settings.m_min_land.get().value(); }, 0.02, 0.02},
        {"SafetyGroove", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_groove_settings.m_safety_groove.get()); }, 0, 0},
        {"LeadInPitch", [](const View& r) { return r.settings.m_layout_settings.m_groove_settings.m_lead_in_pitch.get().value(); }, 1.5, 1.5},
        {"LeadInSecondWidth", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_groove_settings.m_lead_in_second_width.get()); }, 0, 0},
        {"MarkerPitch", [](const View& r) { return r.settings.m_layout_settings.m_groove_settings.m_marker_pitch.get().value(); }, 1.45, 1.45},
        {"MarkerTime", [](const View& r) { return r.settings.m_layout_settings.m_groove_settings.m_marker_time.get().value(); }, 1.8, 1.8},
        {"MarkerSecondWidth", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_groove_settings.m_marker_second_width.get()); }, 0, 0},
        {"LeadOutPitch", [](const View& r) { return r.settings.m_layout_settings.m_groove_settings.m_lead_out_pitch.get().value(); }, 5.0, 5.0},
        {"LeadOutSecondWidth", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_groove_settings.m_lead_out_second_width.get()); }, 0, 0},
        {"GrooveWidthWarningThreshold", [](const View& r) { return r.settings.m_analysis_settings.m_groove_width_warning_threshold.get().value(); }, 0.03, 0.03},
        {"GrooveDepthWarningThreshold", [](const View& r) { return r.settings.m_analysis_settings.m_groove_depth_warning_threshold.get().value(); }, 0.1, 0.1},
        {"LandWidthWarningThreshold", [](const View& r) { return r.settings.m_analysis_settings.m_land_width_warning_threshold.get().value(); }, 0.02, 0.02},
        {"StylusVelocityWarningThreshold", [](const View& r) { return r.settings.m_analysis_settings.m_stylus_velocity_warning_threshold.get().value(); }, 20.0, 20.0},
        {"IssueLevelFilter ErrorsOnly", [](const View& r) { return asNumber(r.settings.m_analysis_settings.m_issue_level_filter.get()); }, 2, 2},
        {"IssueSorting Relevance", [](const View& r) { return asNumber(r.settings.m_analysis_settings.m_issue_sorting.get()); }, 1, 1},
        {"AutomationEnabled off for fixed pitch", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_pitch_control_settings.m_automation_enabled.get()); }, 0, 0},
        {"LatheModel VMS80", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_lathe_settings.m_lathe_model.get()); }, 0, 0},
        {"PitchComputer VMS80", [](const View& r) { return asNumber(r.settings.m_layout_settings.m_lathe_settings.m_pitch_computer.get()); }, 0, 0},
    };
    return values;
}

// Sample `index` of `channel` of the named master file as it was written.
using KvMasterSample = std::function<float(const juce::String& master, int channel, int index)>;

// Every value of the fixture project, one by one.
inline void expectFixtureProject(const KvLegacyRecordsView& records, bool version_101, const KvMasterSample& sample,
                                 double side_a_capacity = 0.42)
{
    // What one track must hold; `start` and `count` are samples within the master file.
    struct ExpectedTrack
    {
        const char* title;
        const char* master;
        int start;
        int count;
        bool gain_enabled;
        double gain;
    };
    EXPECT_EQ(records.metadata.m_project_id.get().toString(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(records.metadata.m_project_title.get(), std::string("Night Sessions \xc3\xa4"));
    // The rate lives in a global handler, not in the records, so the caller must have set it from
    // the value the reader returned.
    EXPECT_EQ(KV::Audio::KvSampleRateHandler::getSampleRate(), 44100.0);

    for (const auto& setting : fixtureSettings())
        EXPECT_DOUBLE_EQ(setting.value(records), version_101 ? setting.version_101 : setting.version_110)
            << setting.item;

    const auto& project = records.project;
    // A failed ASSERT leaves this function, not the calling test; it is used where going on could
    // index past the tables or buffers.
    ASSERT_EQ(project.getNumSides(), 2);
    // master_c has no row: without markers it yields no track, so side B holds one track although
    // its document lists two entries.
    const std::vector<std::vector<ExpectedTrack>> tracks{
        {{"Intro", "master_a", 0, 1000, true, 1.0}, {"Song", "master_a", 1000, 2000, false, -2.0}},
        {{"Outro", "master_b", 500, 1000, true, 0.5}}};
    const double capacities[] = {side_a_capacity, 0.1};
    const bool side_enabled[] = {true, false};
    const double side_gain[] = {-1.5, 3.0};
    for (int side_index = 0; side_index < 2; ++side_index)
    {
        SCOPED_TRACE("side " + std::to_string(side_index));
        const KV::Data::KvSide& side = project.getSideRefConst(side_index);
        EXPECT_DOUBLE_EQ(side.getMetadataRefConst().m_used_capacity.get(), capacities[side_index]);
        EXPECT_EQ(gainEnabled(side.getEffectsContainerRefConst()), side_enabled[side_index]);
        EXPECT_DOUBLE_EQ(gainOf(side.getEffectsContainerRefConst()), side_gain[side_index]);
        ASSERT_EQ(side.getTrackCount(), static_cast<int>(tracks[side_index].size()));
        int sample_total = 0;
        for (int track_index = 0; track_index < side.getTrackCount(); ++track_index)
        {
            const ExpectedTrack& expected = tracks[side_index][track_index];
            const KV::Data::KvTrack& track = side.getTrackRefConst(track_index);
            EXPECT_EQ(track.getTrackTitle(), expected.title);
            EXPECT_EQ(track.getMasterFileName(), expected.master);
            EXPECT_EQ(track.getStartSample(), expected.start);
            EXPECT_EQ(track.getSampleCount(), expected.count);
            EXPECT_EQ(gainEnabled(track.getEffectsContainerRefConst()), expected.gain_enabled);
            EXPECT_DOUBLE_EQ(gainOf(track.getEffectsContainerRefConst()), expected.gain);
            const auto& audio = track.getAudioBufferRefConst();
            ASSERT_EQ(audio.getNumSamples(), expected.count);
            // Comparing the first, middle and last sample shows a wrong offset or length without
            // reading the whole buffer. Song begins at 1000 with 2000 samples, so its own 0, 1000
            // and 1999 are samples 1000, 2000 and 2999 of master_a. A difference of up to 1/32768,
            // one step of 16-bit audio, is accepted.
            for (const int i : {0, expected.count / 2, expected.count - 1})
                for (int channel = 0; channel < 2; ++channel)
                    EXPECT_NEAR(audio.getSample(channel, i), sample(expected.master, channel, expected.start + i),
                                1.0 / 32768.0)
                        << expected.title << " sample " << i;
            sample_total += expected.count;
        }
        // The stored length of a side has to equal the sum over its tracks: 3000 for side A and
        // 1000 for side B.
        EXPECT_EQ(side.getMetadataRefConst().m_audio_sample_count.get(), sample_total);
    }
}
} // namespace KV::Test
