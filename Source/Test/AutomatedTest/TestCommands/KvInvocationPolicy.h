#pragma once

#include <cstdint>

#include "Utilities/KvEnumNames.h"

namespace KV::Test::AutomatedTest
{
// How a project command asks the application: as the user does (the user
// command, the mock answering its questions) or by posting the state-machine
// event itself. Only Direct is told apart; any other value goes the user's way.
#define KV_INVOCATION_POLICY_LIST(X) X(UserCommand, 1) X(Direct, 2)
KV_ENUM_CLASS(InvocationPolicy, std::int32_t, KV_INVOCATION_POLICY_LIST)
#undef KV_INVOCATION_POLICY_LIST
} // namespace KV::Test::AutomatedTest
