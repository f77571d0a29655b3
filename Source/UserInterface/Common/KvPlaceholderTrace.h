#pragma once

#include "Logging/KvLog.h"

namespace KV::UI
{
// Members whose behaviour arrives with a later part of the user interface
// only say that they were reached.
inline void tracePlaceholderCall(const char* name)
{
    KV_LOG(Info, MainComponent, "Placeholder reached: " << name);
}
} // namespace KV::UI
