#pragma once

#include "Utilities/KvEnumNames.h"

#include <cstdint>

namespace KV::Threading
{
#define KV_SYNCHRONIZATION_ID_LIST(X) X(SaveProject, 0) X(LoadProject, 1) X(SavingGrooveDataDone, 2) X(MessageFilterThread, 3)
// Names of the one-shot and wake events that threads hand each other.
KV_ENUM_CLASS(SynchronizationId, std::int32_t, KV_SYNCHRONIZATION_ID_LIST)
#undef KV_SYNCHRONIZATION_ID_LIST
} // namespace KV::Threading
