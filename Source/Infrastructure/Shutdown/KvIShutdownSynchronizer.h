#pragma once

#include "InterfaceManagement/InterfaceClass.h"
#include "InterfaceManagement/Interfaceable.h"
#include "Utilities/KvEnumNames.h"

#include <cstdint>

namespace KV::Lifecycle
{
// Lets the application's shut-down wait until its own background threads and
// the thread pool have left. Each entity reports by itself when it has ended.
class KvIShutdownSynchronizer : public Interfaceable, public InterfaceClass<KvIShutdownSynchronizer>
{
public:
#define KV_ENTITIES_TO_WAIT_FOR_QUIT_LIST(X)                                                           \
    X(StateMachineThread, 0) X(ThreadPoolThread, 1) X(ThreadPoolWorkerThreads, 2) X(MessageFilterThread, 3) \
        X(Watchdog, 4) X(Count, 5)
    KV_MEMBER_ENUM_CLASS(EntitiesToWaitForQuit, std::int32_t, KV_ENTITIES_TO_WAIT_FOR_QUIT_LIST)
#undef KV_ENTITIES_TO_WAIT_FOR_QUIT_LIST

    ~KvIShutdownSynchronizer() override = default;

    void setRunLevel(Interfaceable::RunLevel) override {}

    // Called once on the message thread after the message loop has ended:
    // cancels the pool's jobs, tells every thread to stop and waits for the
    // entities' reports (with a generous time-out that logs who is missing).
    virtual void waitForAsyncTasksToExit() = 0;

    // Called by each entity on its own thread when it has ended.
    virtual void reportAsyncTaskFinished(EntitiesToWaitForQuit entity) = 0;
};
} // namespace KV::Lifecycle
