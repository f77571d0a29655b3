#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Test::AutomatedTest
{
// The test commands; the name is written in the log and on the status line.
// 10 is unused and has no name; ClearGroove is run by no test.
#define KV_TEST_COMMAND_ID_LIST(X)                                                                                     \
    X(NewProject, 0) X(LoadProject, 1) X(SaveProject, 2) X(GenerateGroove, 3) X(CancelGenerateGroove, 4)              \
    X(ClearGroove, 5)                                                                                                  \
    X(AddFiles, 6) X(DeleteTrack, 7) X(MoveTracks, 8) X(AddSides, 9) X(TogglePlayback, 11)
KV_ENUM_CLASS(TestCommandId, std::int32_t, KV_TEST_COMMAND_ID_LIST)
#undef KV_TEST_COMMAND_ID_LIST
} // namespace KV::Test::AutomatedTest
