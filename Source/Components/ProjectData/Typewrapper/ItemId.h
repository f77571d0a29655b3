/*
 * Builds the value ids from one X-macro list, in the same way as the item groups. An entry pairs a
 * name with an explicit number, so its place in the list has no effect on its value:
 * RecentProjects is 101 although it comes right after DefaultAudioDataDirectory, 98, where
 * automatic counting would give 99. NotSet is 0 here, so a zero-initialised id means no value,
 * whereas 0 in ItemGroupId is Unknown.
 */
#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Data
{
// The identifier of every project-data value: its JSON member name and, with
// "TextIdEnumItemId", the key of its display name. 99 and 100 are reserved.
#define KV_ITEM_ID_LIST(X) \
    X(NotSet, 0) X(UnitTestType, 1) X(AudioGain, 2) X(Frequency, 3) X(FilterSlope, 4) X(FilterQ, 5) \
    X(ProjectId, 6) X(ProjectTitle, 7) X(ProjectNumber, 8) X(ProjectArtist, 9) X(ProjectClient, 10) \
    X(ProjectComments, 11) X(ProjectPresetTitle, 12) X(ProjectPresetId, 13) \
    X(ProjectSettingsMatchPreset, 14) X(SideLabel, 15) X(AudioSampleCount, 16) X(UsedCapacity, 17) \
    X(TrackTitle, 18) X(MasterFile, 19) X(StartSample, 20) X(StopSample, 21) X(SampleCount, 22) \
    X(EffectId, 23) X(EffectEnabled, 24) X(EffectType, 25) X(EffectShowCurve, 26) \
    X(GeneratorMode, 27) X(GeneratorSampleRate, 28) X(GeneratorLevelLeft, 29) \
    X(GeneratorLevelRight, 30) X(GeneratorPhaseLeft, 31) X(GeneratorPhaseRight, 32) \
    X(GeneratorFrequencyLeft, 33) X(GeneratorFrequencyRight, 34) X(IssueParameter, 35) \
    X(IssueLevel, 36) X(IssueCause, 37) X(IssueFix, 38) X(IssuePeakSample, 39) \
    X(IssuePeakValue, 40) X(IssueWeight, 41) X(LatheModel, 42) X(PitchComputer, 43) \
    X(InputSensitivity, 44) X(VelocityCalibration, 45) X(PeakVelocity, 46) X(AutomationEnabled, 47) \
    X(MinLand, 48) X(MinDepthReduction, 49) X(VerticalOffset, 50) X(LateralOffset, 51) \
    X(AutoEcho, 52) X(PitchControlAlgorithm, 53) X(PitchControlMode, 54) X(RecordLayout, 55) \
    X(PlaybackSpeed, 56) X(LeadInStartDiameter, 57) X(LeadInEndDiameter, 58) \
    X(AudioEndDiameter, 59) X(LockOutDiameter, 60) X(BasicWidth, 61) X(SecondWidth, 62) \
    X(MinimumWidth, 63) X(SafetyGroove, 64) X(LeadInPitch, 65) X(LeadInSecondWidth, 66) \
    X(LeadInRevolutions, 67) X(MarkerPitch, 68) X(MarkerTime, 69) X(MarkerSecondWidth, 70) \
    X(LeadOutPitch, 71) X(LeadOutSecondWidth, 72) X(PreviewStylus, 73) X(PreviewCartridge, 74) \
    X(AnalysisParameter, 75) X(GrooveWidthWarningThreshold, 76) X(GrooveDepthWarningThreshold, 77) \
    X(LandWidthWarningThreshold, 78) X(StylusVelocityWarningThreshold, 79) X(IssueSorting, 80) \
    X(IssueLevelFilter, 81) X(ExportMergeTracks, 82) X(ExportPath, 83) X(ExportAudioFormat, 84) \
    X(ExportNormalizeAudio, 85) X(ExportIncludeIssues, 86) X(ExportIncludeTrackList, 87) \
    X(ExportIssueFormat, 88) X(ExportIssueWidth, 89) X(ExportIssueDepth, 90) X(ExportIssueLand, 91) \
    X(ExportIssueVelocity, 92) X(DisplayUnits, 93) X(DisplayUnitsExportIssues, 94) \
    X(DisplayUnitsExportLatheMaster, 95) X(DefaultTempDataDirectory, 96) \
    X(DefaultProjectDataDirectory, 97) X(DefaultAudioDataDirectory, 98) X(RecentProjects, 101) \
    X(StudioInfo, 102) X(ScopeViewShowDetails, 103) X(ScopeViewShowLegend, 104) \
    X(ScopeViewShowRuler, 105) X(ScopeViewRulerZoomFactor, 106) X(WindowSizeWidth, 107) \
    X(WindowSizeHeight, 108) X(WindowPositionX, 109) X(WindowPositionY, 110) \
    X(DebugBypassTracing, 111) X(DebugBypassPreProcessing, 112) X(DebugWriteConcentricGroove, 113) \
    X(DebugEquidistantGroove, 114) X(DebugWriteGrooveFragment, 115) \
    X(DebugGrooveStartDiameter, 116) X(DebugGroovePitch, 117) X(DebugGrooveCount, 118)
// A new id can take a number above 118, the highest in the list. C++ itself accepts two
// enumerators with the same number, and such ids would compare equal. Since the names double as
// JSON member names, renaming an entry changes the key of its value in a document. In the list
// above, each line but the last needs its closing backslash, and a // comment inside it would
// swallow the entries that follow, because lines are joined before comments are removed.
KV_ENUM_CLASS(ItemId, std::int32_t, KV_ITEM_ID_LIST)
#undef KV_ITEM_ID_LIST
} // namespace KV::Data
