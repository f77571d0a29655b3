/*
 * Numbers the user commands in a single X-macro list, from which KV_ENUM_CLASS makes the
 * enumeration. Each entry pairs an enumerator with an explicit value, so the order of the entries
 * does not decide the numbers. The list macro is undefined again after use, which keeps it out of
 * the files that include this header.
 */
#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::UI
{
// Every user command. 1 to 66 are the production commands; the value is also
// the framework's command id. 77 to 82 and 84 to 89 are error-injection
// commands counted from the two test ids and have no enumerator.
#define KV_COMMAND_IDENTIFIER_LIST(X) \
    X(ApplicationQuit, 1) X(ProjectNew, 2) X(ProjectOpen, 3) X(ProjectSave, 4) X(ProjectSaveAs, 5) \
    X(ProjectExport, 6) X(ProjectInfo, 7) X(ProjectGenerate, 8) X(ProjectClear, 9) \
    X(TracklistAddSide, 10) X(TracklistAddTracks, 11) X(TracklistDeleteItems, 12) \
    X(TracklistEditTitle, 13) X(TracklistShowEffects, 14) X(TracklistSelectAllTracks, 15) \
    X(PresetLoad, 16) X(PresetSave, 17) X(PresetDelete, 18) X(PresetEdit, 19) \
    X(ShowLayoutSettings, 20) X(ShowAnalysisSettings, 21) X(ShowApplicationSettings, 22) \
    X(ShowGrooveStatistics, 23) X(TransportTogglePlayback, 24) \
    X(TransportReturnToLastPlayPosition, 25) X(TransportSkipToNextTrack, 26) \
    X(TransportSkipToPreviousTrack, 27) X(TransportSkipToTimestamp, 28) X(TransportForward, 29) \
    X(TransportForward1smpl, 30) X(TransportForward10smpl, 31) X(TransportForwardOneRevolution, 32) \
    X(TransportForward1ms, 33) X(TransportForward10ms, 34) X(TransportForward100ms, 35) \
    X(TransportForward1000ms, 36) X(TransportRewind, 37) X(TransportRewind1smpl, 38) \
    X(TransportRewind10smpl, 39) X(TransportRewindOneRevolution, 40) X(TransportRewind1ms, 41) \
    X(TransportRewind10ms, 42) X(TransportRewind100ms, 43) X(TransportRewind1000ms, 44) \
    X(TransportPlayDigitalMaster, 45) X(TransportPlayAnalogPreview, 46) X(WaveformZoomIn, 47) \
    X(WaveformZoomOut, 48) X(WaveformZoomFull, 49) X(AnalysisShowGrooveWidth, 50) \
    X(AnalysisShowGrooveDepth, 51) X(AnalysisShowLand, 52) X(AnalysisShowStylusVelocity, 53) \
    X(AnalysisShowGrooveView, 54) X(AnalysisShowScopeView, 55) X(AnalysisToggleScopeZoom, 56) \
    X(AnalysisToggleScopeRuler, 57) X(AnalysisCenterScopeRuler, 58) \
    X(AnalysisToggleScopeDetails, 59) X(AnalysisToggleScopeLegend, 60) X(HelpShowHelp, 61) \
    X(HelpContactSupport, 62) X(HelpFeedback, 63) X(HelpWhatsNew, 64) X(HelpAbout, 65) \
    X(HelpShowAcknowledgements, 66) X(END_PRODUCTION_MENU_ITEMS, 67) X(TestStartTestDialog, 68) \
    X(TestStopTest, 69) X(DebugSettingsDialog, 70) X(TestEffectDialog, 71) \
    X(TestShowCrashLogDialog, 72) X(TestRaiseAssert, 73) X(TestThrowStdException, 74) \
    X(TestRaiseDebugBreak, 75) X(TestRaiseExceptionMainThread, 76) \
    X(TestRaiseExceptionPoolThread, 83)
// Because the values are explicit, adding an entry leaves the other numbers as they are, but the
// new value must avoid the unnamed ranges: 78, for example, is already the second command counted
// from TestRaiseExceptionMainThread (76). END_PRODUCTION_MENU_ITEMS is a marker directly behind
// the last production command, not a command itself. The rewind steps repeat the order of the
// forward steps eight higher, as in TransportForward10ms (34) and TransportRewind10ms (42).
KV_ENUM_CLASS(KvCommandIdentifier, std::int32_t, KV_COMMAND_IDENTIFIER_LIST)
#undef KV_COMMAND_IDENTIFIER_LIST
} // namespace KV::UI
