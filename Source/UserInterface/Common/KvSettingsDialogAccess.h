#pragma once

#include <functional>

#include "Components/ProjectHandling/Lock/KvProjectDataLock.h"

namespace KV::UI
{
// How the settings dialogs reach the project from the message thread: never
// waiting for the lock, always trying it.
class KvSettingsDialogAccess
{
public:
    using ReadFunction = std::function<void(const KV::ProjectHandling::KvProjectDataAccessInterface&)>;

    // Runs the function with read access to the project: through the lock
    // this thread holds, else through a read try-lock. False when busy.
    static bool read(const ReadFunction& function);
    // Takes the write lock by trying it; a busy project is reported as an
    // error the user sees. False when the lock was not taken.
    static bool tryWrite(KV::ProjectHandling::KvProjectDataLock& lock);
};
} // namespace KV::UI
