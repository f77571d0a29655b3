/*
 * Defines the ids by which messages are matched to their receivers, together with a text form for
 * log lines. A single macro list holds each name with its number, and the enum is generated from
 * it, so a new id is added in one place. The handler uses the enum as the key of its callback map
 * and walks its values to log the list at start. Numbers run from 0 to 52 without gaps or repeats.
 */
#pragma once

#include <cstdint>
#include <string>

#include "Utilities/KvEnumNames.h"

namespace KV::Messaging
{
// Every application message id. The ids without a message class (unit test
// ids, 13, 14, 30, 42, 47) exist only as names for the id list logged at start.
#define KV_MESSAGE_ID_LIST(X)                    \
    X(MessageIdNotSet, 0)                        \
    X(UnitTestId1, 1)                            \
    X(UnitTestId2, 2)                            \
    X(UnitTestId3, 3)                            \
    X(UnitTestId4, 4)                            \
    X(UnitTestId5, 5)                            \
    X(UnitTestId6, 6)                            \
    X(StateMachineEvent, 7)                      \
    X(StateMachineEndOfNotificatons, 8)          \
    X(RunLevelChanged, 9)                        \
    X(ShutDownApplication, 10)                   \
    X(ApplicationIsShuttingDown, 11)             \
    X(ShowMessageBox, 12)                        \
    X(ReportProcessingResultState, 13)           \
    X(ReportProcessingMessages, 14)              \
    X(ErrorOccurred, 15)                         \
    X(ClearingError, 16)                         \
    X(TrackSelectionChanged, 17)                 \
    X(TrackTitlesChanged, 18)                    \
    X(SelectItem, 19)                            \
    X(RemoveSelectedItems, 20)                   \
    X(ApplicationSettingsChanged, 21)            \
    X(EffectSettingsChanged, 22)                 \
    X(LayoutSettingsChanged, 23)                 \
    X(AnalysisSettingsChanged, 24)               \
    X(PreviewSettingsChanged, 25)                \
    X(ProjectMetadataChanged, 26)                \
    X(ProjectSampleRateChanged, 27)              \
    X(ProjectStateFlagsChanged, 28)              \
    X(PresetsChanged, 29)                        \
    X(PresetAdded, 30)                           \
    X(GrooveRenderingFinished, 31)               \
    X(ProgressBarSetCancelFunctor, 32)           \
    X(UpdateStatusInfo, 33)                      \
    X(CloseDialog, 34)                           \
    X(ChangeCommandEnabled, 35)                  \
    X(ChangeCommandTicked, 36)                   \
    X(ChangeCommandsEnabled, 37)                 \
    X(ChangeCommandsTicked, 38)                  \
    X(PauseAllCommands, 39)                      \
    X(ResumeAllCommands, 40)                     \
    X(AudioPlaybackPositionChanged, 41)          \
    X(ThreadPoolStatusInfo, 42)                  \
    X(ThreadPoolJobFinished, 43)                 \
    X(AllThreadPoolGroupJobsFinished, 44)        \
    X(RunTest, 45)                               \
    X(StopTest, 46)                              \
    X(TestEnded, 47)                             \
    X(TestExceptionHandlerMainThread, 48)        \
    X(TestExceptionHandlerPoolThread, 49)        \
    X(WatchdogHeartbeat, 50)                     \
    X(TestMessage, 51)                           \
    X(WaveformBusyChanged, 52)

// The list is handed over as a macro name, not expanded here, so KV_ENUM_CLASS can apply it with
// an X of its own. An entry such as X(RunTest, 45) supplies the enumerator and its value, held as
// a 32-bit signed integer. This line has to follow the list and the include that provides the
// macro.
KV_ENUM_CLASS(KvMessageId, std::int32_t, KV_MESSAGE_ID_LIST)

// "<" + the id's name + ">"; "<>" for a value outside the list.
inline std::string getIdText(KvMessageId id)
{
    // Built up by appending, so RunTest gives "<RunTest>". The brackets are added whatever the
    // name lookup yields, which keeps an unlisted value visible in a log line.
    std::string text("<");
    text += KV::Enum::name(id);
    text += ">";
    return text;
}
} // namespace KV::Messaging
