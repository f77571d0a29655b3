/*
 * Holds the texts by which a reader of the older single-document format finds its values, and
 * turns stored value names into numbers. One macro list drives everything: CompatId expands it
 * once into identifiers and once into their count, and CompatIdEnumValues builds its map from
 * those same identifiers. Keys and value names therefore share one list, and no text is typed a
 * second time. The texts are matched against documents already written, so changing an entry's
 * spelling means the old key or value name is no longer found.
 */
#pragma once

#include <JuceHeader.h>

#include <map>

namespace KV::ProjectHandling
{
// The key names of the older single-document project format; each
// identifier's text is its own name.
#define KV_LEGACY_COMPAT_ID_LIST(X)                                                                                \
    X(ProjectMetadata) X(ProjectSettings) X(ProjectSides) X(ProjectVersion) X(ProjectMetadataId)                    \
    X(ProjectMetadataTitle) X(ProjectMetadataSampleRate) X(LayoutSettingsVirtualLathe) X(LayoutSettingsDisplayUnits) \
    X(LayoutSettingsDisplayUnitsImperial) X(LayoutSettingsDisplayUnitsMetric) X(LayoutSettingsInputSensitivity)     \
    X(LayoutSettingsVelocityCalibration) X(LayoutSettingsVelocityCalibrationDIN)                                    \
    X(LayoutSettingsVelocityCalibrationNAB) X(LayoutSettingsVelocityCalibrationCustom) X(LayoutSettingsPeakVelocity) \
    X(LayoutSettingsRecordLayout) X(LayoutSettingsRecordLayoutTwelveInch) X(LayoutSettingsRecordLayoutTenInch)      \
    X(LayoutSettingsRecordLayoutSevenInch) X(LayoutSettingsRecordLayoutCustom) X(LayoutSettingsLeadInStartDiameter) \
    X(LayoutSettingsLeadInEndDiameter) X(LayoutSettingsAudioEndDiameter) X(LayoutSettingsLockOutDiameter)           \
    X(LayoutSettingsPlaybackSpeed) X(LayoutSettingsPlaybackSpeed33) X(LayoutSettingsPlaybackSpeed45)                \
    X(LayoutSettingsPitchControl) X(LayoutSettingsPitchControlFixedPitch) X(LayoutSettingsPitchControlVMS80)        \
    X(LayoutSettingsPitchControlVarioGroove) X(LayoutSettingsDepthReduction) X(LayoutSettingsVMS80MinDepthReduction) \
    X(LayoutSettingsAudioPitch) X(LayoutSettingsBasicWidth) X(LayoutSettingsSecondWidth) X(LayoutSettingsLand)      \
    X(LayoutSettingsSafetyGroove) X(LayoutSettingsLeadInPitch) X(LayoutSettingsSecondWidthUseLeadIn)                \
    X(LayoutSettingsMarkerPitch) X(LayoutSettingsMarkerDuration) X(LayoutSettingsSecondWidthUseMarkers)             \
    X(LayoutSettingsLeadOutPitch) X(LayoutSettingsSecondWidthUseLeadOut) X(AnalysisSettingsGrooveWidthWarningLimit) \
    X(AnalysisSettingsGrooveDepthWarningLimit) X(AnalysisSettingsLandWidthWarningLimit)                             \
    X(AnalysisSettingsNeedleVelocityWarningLimit) X(AnalysisSettingsIssueSorting)                                   \
    X(AnalysisSettingsIssueSortingTimestamp) X(AnalysisSettingsIssueSortingRelevance)                               \
    X(AnalysisSettingsIssueLevelFilter) X(AnalysisSettingsIssueLevelFilterWarningsAndErrors)                        \
    X(AnalysisSettingsIssueLevelFilterWarningsOnly) X(AnalysisSettingsIssueLevelFilterErrorsOnly)                   \
    X(AnalysisSettingsIssueClassFilter) X(AnalysisSettingsIssueClassFilterGeometryAndVelocity)                      \
    X(AnalysisSettingsIssueClassFilterGeometryOnly) X(AnalysisSettingsIssueClassFilterVelocityOnly)                 \
    X(SideMetadataAudioSampleCount) X(SideMetadataUsedDiscCapacity) X(SideSettingsEnabled) X(SideSettingsGain)      \
    X(SideMetadata) X(SideSettings) X(SideTracks) X(SideIssues) X(TrackMasterFileId) X(TrackSampleCount)            \
    X(TrackMarkers) X(MarkerTitle) X(MarkerStartSample) X(MarkerSampleCount) X(MarkerSettings)                      \
    X(MarkerSettingsEnabled) X(MarkerSettingsGain)

// The list is expanded twice with a different macro each time, so a new entry gains its identifier
// and raises the count in one edit. The count grows by text substitution: a list of three names
// would expand to 0 +1 +1 +1, which is 3, fixed at compile time.
struct CompatId
{
// The # operator turns the entry into its own text, so X(SideTracks) gives an identifier
// SideTracks holding "SideTracks". Being static inline, each identifier is one object for the
// whole program, although the header may be included in many places.
#define KV_LEGACY_COMPAT_ID(name) static inline const juce::Identifier name{#name};
    KV_LEGACY_COMPAT_ID_LIST(KV_LEGACY_COMPAT_ID)
#undef KV_LEGACY_COMPAT_ID

    static constexpr int count = 0
#define KV_LEGACY_COMPAT_ID_COUNT(name) +1
        KV_LEGACY_COMPAT_ID_LIST(KV_LEGACY_COMPAT_ID_COUNT)
#undef KV_LEGACY_COMPAT_ID_COUNT
        ;
};

// The old value names of enumerations and their current values. One map for
// all enumerations: a name is looked up alone, whatever key held it.
inline const std::map<juce::String, int>& CompatIdEnumValues()
{
    // Built on the first call and shared by later ones. The names are unique and serve as the
    // keys, while the numbers repeat from one enumeration to the next: 0 stands for metric units,
    // for the twelve inch layout and for the 33 speed alike. A caller must therefore know which
    // enumeration it reads and limit the number to it. The number is cast straight to the item's
    // type by the reader, so it has to follow the enumerators if those are reordered.
    static const std::map<juce::String, int> values{
        {CompatId::LayoutSettingsDisplayUnitsMetric.toString(), 0},
        {CompatId::LayoutSettingsDisplayUnitsImperial.toString(), 1},
        {CompatId::LayoutSettingsVelocityCalibrationDIN.toString(), 0},
        {CompatId::LayoutSettingsVelocityCalibrationNAB.toString(), 1},
        {CompatId::LayoutSettingsVelocityCalibrationCustom.toString(), 2},
        {CompatId::LayoutSettingsRecordLayoutTwelveInch.toString(), 0},
        {CompatId::LayoutSettingsRecordLayoutTenInch.toString(), 1},
        {CompatId::LayoutSettingsRecordLayoutSevenInch.toString(), 2},
        {CompatId::LayoutSettingsRecordLayoutCustom.toString(), 3},
        {CompatId::LayoutSettingsPlaybackSpeed33.toString(), 0},
        {CompatId::LayoutSettingsPlaybackSpeed45.toString(), 1},
        {CompatId::AnalysisSettingsIssueSortingTimestamp.toString(), 0},
        {CompatId::AnalysisSettingsIssueSortingRelevance.toString(), 1},
        {CompatId::AnalysisSettingsIssueLevelFilterWarningsAndErrors.toString(), 0},
        {CompatId::AnalysisSettingsIssueLevelFilterWarningsOnly.toString(), 1},
        {CompatId::AnalysisSettingsIssueLevelFilterErrorsOnly.toString(), 2},
    };
    // The reference stays valid after the call because the map has static storage; it is const, so
    // callers can only look names up.
    return values;
}
} // namespace KV::ProjectHandling
