#pragma once

#include <functional>

#include "Components/ProjectData/ProjectSettings/KvLayoutSettings.h"

namespace KV::UI
{
// What the self-test needs of an open layout settings dialog: its working
// copy and the function that applies it. Held as a process-wide singleton;
// both are empty while no dialog exists.
struct KvTestDialogData_LayoutSettings
{
    KV::Data::KvLayoutSettings* settings = nullptr;
    std::function<void()> apply;
};
} // namespace KV::UI
