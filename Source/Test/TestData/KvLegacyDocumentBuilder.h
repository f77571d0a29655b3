/*
 * Turns plain structs into a JSON tree and writes it to a file. A caller fills a project with its
 * sides, track entries and markers, usually starting the settings from legacySettingsVersion101
 * and adjusting them with setSetting or removeSetting. The toJson overloads then work from the
 * outside in, each calling the one for the next level, and all build their nodes with makeObject
 * and makeArray. Nothing checks the values, so a document that contradicts itself can be built as
 * easily as a consistent one.
 */
#pragma once

#include <JuceHeader.h>

#include <vector>

namespace KV::Test
{
// Builds documents of the older single-document project format from a plain
// description, following the old layout key by key: root with
// "ProjectVersion", "ProjectMetadata", "ProjectSettings" and "ProjectSides";
// sides with "SideMetadata", "SideSettings", "SideTracks" and "SideIssues";
// track entries naming one audio file with their "TrackMarkers".
struct KvLegacyMarker
{
    // Position and length are counted in samples, so the time they stand for depends on the sample
    // rate of the project.
    juce::String title;
    int start_sample = 0;
    int sample_count = 0;
    bool enabled = true;
    double gain = 0.0;
};

// One audio file with the markers cut from it: a file split into three tracks is one entry with
// three markers, not three entries.
struct KvLegacyTrackEntry
{
    juce::String master_file;
    int file_sample_count = 0;
    std::vector<KvLegacyMarker> markers;
};

// The sample count and the used capacity are written as given, not computed from the tracks; a
// caller that wants them to agree has to work them out itself.
struct KvLegacySide
{
    int audio_sample_count = 0;
    double used_capacity = 0.0;
    bool enabled = true;
    double gain = 0.0;
    std::vector<KvLegacyTrackEntry> tracks;
};

struct KvLegacyProject
{
    // A var and not a string, so a document can carry a version of another JSON type; left unset,
    // it is written as null. The same goes for sample_rate.
    juce::var version;
    juce::String id;
    juce::String title;
    juce::var sample_rate;
    // Key and value pairs of "ProjectSettings", in document order.
    std::vector<std::pair<juce::String, juce::var>> settings;
    std::vector<KvLegacySide> sides;
};

// Builds an object whose keys keep the order of the list. If a key occurs twice, the later value
// replaces the earlier one at the first one's place.
inline juce::var makeObject(const std::vector<std::pair<juce::String, juce::var>>& members)
{
    // DynamicObject is reference counted: the var returned below takes ownership, so it must not
    // be deleted here. Copies of that var share this one object.
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        object->setProperty(juce::Identifier(key), value);
    return juce::var(object);
}

// An empty list gives an empty array and not null, which is how a side without issues still gets
// its "SideIssues" key.
inline juce::var makeArray(const std::vector<juce::var>& elements)
{
    juce::Array<juce::var> array;
    for (const auto& element : elements)
        array.add(element);
    return juce::var(array);
}

// The enabled flag and the gain go one level down, into "MarkerSettings", while title, start and
// count stay on the marker itself.
inline juce::var toJson(const KvLegacyMarker& marker)
{
    return makeObject({{"MarkerTitle", marker.title},
                       {"MarkerStartSample", marker.start_sample},
                       {"MarkerSampleCount", marker.sample_count},
                       {"MarkerSettings",
                        makeObject({{"MarkerSettingsEnabled", marker.enabled}, {"MarkerSettingsGain", marker.gain}})}});
}

// Markers are written in the order of the vector; they are not sorted by their start sample.
inline juce::var toJson(const KvLegacyTrackEntry& entry)
{
    std::vector<juce::var> markers;
    for (const auto& marker : entry.markers)
        markers.push_back(toJson(marker));
    return makeObject({{"TrackMasterFileId", entry.master_file},
                       {"TrackSampleCount", entry.file_sample_count},
                       {"TrackMarkers", makeArray(markers)}});
}

// A side without tracks still gets all four of its keys, with "SideTracks" as an empty array.
inline juce::var toJson(const KvLegacySide& side)
{
    std::vector<juce::var> tracks;
    for (const auto& entry : side.tracks)
        tracks.push_back(toJson(entry));
    return makeObject(
        {{"SideMetadata", makeObject({{"SideMetadataAudioSampleCount", side.audio_sample_count},
                                      {"SideMetadataUsedDiscCapacity", side.used_capacity}})},
         {"SideSettings", makeObject({{"SideSettingsEnabled", side.enabled}, {"SideSettingsGain", side.gain}})},
         {"SideTracks", makeArray(tracks)},
         {"SideIssues", makeArray({})}});
}

// The settings pairs pass through unchanged, so a key that was removed is absent from the document
// and an unknown key is written like any other.
inline juce::var toJson(const KvLegacyProject& project)
{
    std::vector<juce::var> sides;
    for (const auto& side : project.sides)
        sides.push_back(toJson(side));
    return makeObject({{"ProjectVersion", project.version},
                       {"ProjectMetadata", makeObject({{"ProjectMetadataId", project.id},
                                                       {"ProjectMetadataTitle", project.title},
                                                       {"ProjectMetadataSampleRate", project.sample_rate}})},
                       {"ProjectSettings", makeObject(project.settings)},
                       {"ProjectSides", makeArray(sides)}});
}

// The settings of a document as the first release wrote them, every key present.
inline std::vector<std::pair<juce::String, juce::var>> legacySettingsVersion101()
{
    // Choices are stored as text made of the key followed by the option, so the playback speed key
    // holds "LayoutSettingsPlaybackSpeed45". The diameters shrink from the outside in: 172.5,
    // 168.5, 106.5, 98.5; a test that changes one should keep that order unless it wants an
    // invalid layout.
    return {{"LayoutSettingsVirtualLathe", "LayoutSettingsVirtualLatheVMS80"},
            {"LayoutSettingsDisplayUnits", "LayoutSettingsDisplayUnitsImperial"},
            {"LayoutSettingsInputSensitivity", -6.5},
            {"LayoutSettingsVelocityCalibration", "LayoutSettingsVelocityCalibrationNAB"},
            {"LayoutSettingsPeakVelocity", 10.0},
            {"LayoutSettingsRecordLayout", "LayoutSettingsRecordLayoutSevenInch"},
            {"LayoutSettingsLeadInStartDiameter", 172.5},
            {"LayoutSettingsLeadInEndDiameter", 168.5},
            {"LayoutSettingsAudioEndDiameter", 106.5},
            {"LayoutSettingsLockOutDiameter", 98.5},
            {"LayoutSettingsPlaybackSpeed", "LayoutSettingsPlaybackSpeed45"},
            {"LayoutSettingsPitchControl", "LayoutSettingsPitchControlFixedPitch"},
            {"LayoutSettingsDepthReduction", 0.01},
            {"LayoutSettingsVMS80MinDepthReduction", 0.015},
            {"LayoutSettingsAudioPitch", 0.1},
            {"LayoutSettingsBasicWidth", 0.06},
            {"LayoutSettingsSecondWidth", 0.08},
            {"LayoutSettingsLand", 0.02},
            {"LayoutSettingsSafetyGroove", false},
            {"LayoutSettingsLeadInPitch", 1.5},
            {"LayoutSettingsSecondWidthUseLeadIn", false},
            {"LayoutSettingsMarkerPitch", 1.45},
            {"LayoutSettingsMarkerDuration", 1.8},
            {"LayoutSettingsSecondWidthUseMarkers", false},
            {"LayoutSettingsLeadOutPitch", 5.0},
            {"LayoutSettingsSecondWidthUseLeadOut", false},
            {"AnalysisSettingsGrooveWidthWarningLimit", 0.03},
            {"AnalysisSettingsGrooveDepthWarningLimit", 0.1},
            {"AnalysisSettingsLandWidthWarningLimit", 0.02},
            {"AnalysisSettingsNeedleVelocityWarningLimit", 20.0},
            {"AnalysisSettingsIssueSorting", "AnalysisSettingsIssueSortingRelevance"},
            {"AnalysisSettingsIssueLevelFilter", "AnalysisSettingsIssueLevelFilterErrorsOnly"},
            {"AnalysisSettingsIssueClassFilter", "AnalysisSettingsIssueClassFilterGeometryOnly"}};
}

// Replaces the value of a key, or appends the key when it is not there.
inline void setSetting(std::vector<std::pair<juce::String, juce::var>>& settings, const juce::String& key,
                       const juce::var& value)
{
    // Stops at the first match, which keeps its place in the document order. Keys are expected to
    // be unique: with a duplicate further down, makeObject would let that later, unchanged value
    // win.
    for (auto& [name, stored] : settings)
        if (name == key)
        {
            stored = value;
            return;
        }
    settings.emplace_back(key, value);
}

// Drops each entry with this key and keeps the order of the rest; a key that is not there leaves
// the list as it was.
inline void removeSetting(std::vector<std::pair<juce::String, juce::var>>& settings, const juce::String& key)
{
    std::erase_if(settings, [&key](const auto& entry) { return entry.first == key; });
}

// Replaces the whole content of an existing file. False means the text could not be written, and
// as nothing is thrown, the caller has to check the result.
inline bool writeJsonFile(const juce::File& file, const juce::var& document)
{
    return file.replaceWithText(juce::JSON::toString(document));
}
} // namespace KV::Test
