#pragma once

#include <functional>

#include "Components/ProjectData/ProjectSettings/KvLayoutSettings.h"

namespace KV::UI
{
// What the self-test needs of an open layout settings dialog: its working
// copy and the function that applies it. Held as a process-wide singleton;
// the dialog fills both in when it is made and empties them when it goes.
struct KvTestDialogData_LayoutSettings
{
    // Queues the dialog's apply on the message thread and returns at once;
    // nothing while the application quits.
    // The function is looked up when the task runs, so a dialog destroyed in
    // the meantime is never called; an empty one is reported there as a
    // failed call.
    void apply();
    // True once the message loop has been asked to quit (or is gone): no
    // task reaches the dialog any more.
    static bool isApplicationQuitting();

    KV::Data::KvLayoutSettings* m_layout_settings = nullptr;
    std::function<void()> m_apply_function;
};
} // namespace KV::UI
