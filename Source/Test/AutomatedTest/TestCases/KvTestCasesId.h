#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Test::AutomatedTest
{
// The areas of the self-test, one test-case class each; the value is the
// class's place in the test dialog's list.
#define KV_TEST_CASES_ID_LIST(X)                                                                                       \
    X(TrackProcessing, 0) X(ProjectProcessing, 1) X(GrooveProcessing, 2) X(ErrorHandling, 3) X(FunctionalityTest, 4) \
    X(Playback, 5) X(Presets, 6) X(Dialogs, 7) X(Settings, 8) X(Internal, 9) X(Custom, 10) X(Unknown, 11)
KV_ENUM_CLASS(TestCasesId, std::int32_t, KV_TEST_CASES_ID_LIST)
#undef KV_TEST_CASES_ID_LIST
} // namespace KV::Test::AutomatedTest
