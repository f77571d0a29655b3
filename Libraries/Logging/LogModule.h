/*
 * Tags each application log line with its subsystem: KvLogger matches the number against its
 * module filter and passes the name on to the back end.
 */
#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

// The subsystem a log line comes from. The numbering is fixed; 3 is unused.
#define KV_LOG_MODULE_LIST(X)                                                                        \
    X(Unknown, 0) X(General, 1) X(Function, 2) X(Logger, 4) X(Clock, 5) X(ErrorHandling, 6)          \
    X(TextTranslation, 7) X(Audio, 8) X(Commanding, 9) X(Config, 10) X(StateMachine, 11)             \
    X(SMThread, 12) X(Messaging, 13) X(ThreadPool, 14) X(Threading, 15) X(TPThread, 16)              \
    X(MFThread, 17) X(MainComponent, 18) X(Waveform, 19) X(GrooveProcessing, 20)                     \
    X(ProjectHandling, 21) X(ProjectData, 22) X(Preset, 23) X(DataLock, 24) X(ProjDataTw, 25)        \
    X(FileHandling, 26) X(ExceptionHandler, 27) X(ShutdownSynchronizer, 28) X(RecordSection, 29)     \
    X(Test, 30)
// The back end prints only a name's first ten characters, so ErrorHandling shows as ErrorHandl;
// new names should differ within those ten.
KV_ENUM_CLASS(LogModule, std::int32_t, KV_LOG_MODULE_LIST)
#undef KV_LOG_MODULE_LIST
