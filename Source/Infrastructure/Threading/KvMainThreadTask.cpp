/*
 * Gets functions run on the message thread and, on request, holds the caller until they have run.
 * The call variants end in execute, which runs the function in place when it may and otherwise
 * hands it to callAsync. There the posted task and a blocking caller share one BlockingState; its
 * mutex settles whether the task begins or the caller gives up first.
 */
#include "Infrastructure/Threading/KvMainThreadTask.h"

#include "Infrastructure/ErrorHandler/KvErrorHandlerTryCatch.h"
#include "Infrastructure/Messaging/KvMessageHandlerInterfaceBase.h"
#include "InterfaceManagement/InterfaceManager.h"
#include "Logging/KvLog.h"
#include "Utilities/FinalAction.h"
#include "Utilities/KvAssertUtils.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace KV::Threading
{
namespace
{
bool isBitSet(int flags, int bits)
{
    return (flags & bits) != 0;
}

KvMessageHandlerInterfaceBase* getMessageLoop()
{
    return InterfaceManager().getInterface<KvMessageHandlerInterfaceBase>();
}

// Shared between a blocking caller and its posted task; either may outlive
// the other.
struct BlockingState
{
    std::mutex mutex;
    std::condition_variable condition;
    // Set by the task just before it calls the function; from then on the caller no longer gives
    // up.
    bool running = false;
    bool done = false;
    bool abandoned = false;
};
} // namespace

bool KvMainThreadTask::callNonBlocking(const KvSourceLocationInfo& location, const std::function<void()>& function)
{
    return execute(TaskData(location, MainThreadTaskFlags::NonBlocking, function));
}

bool KvMainThreadTask::callerJobShouldExit()
{
    // Null on a thread that runs no pool job, so such a caller is never told to exit.
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

bool KvMainThreadTask::callBlocking(const KvSourceLocationInfo& location, const std::function<void()>& function)
{
    return execute(TaskData(location, MainThreadTaskFlags::Blocking, function));
}

bool KvMainThreadTask::call(TaskData& task_data, const KvSourceLocationInfo& location, int flags)
{
    task_data.location = location;
    task_data.flags = flags;
    return execute(task_data);
}

bool KvMainThreadTask::execute(const TaskData& task_data)
{
    // ForceAsync posts even from the message thread: flags 2 run in place there, flags 6
    // (NonBlocking and ForceAsync) go to the loop. A function run in place is outside callAsync's
    // try-catch wrapper, so its exception reaches the caller.
    if (!isBitSet(task_data.flags, MainThreadTaskFlags::ForceAsync) && getMessageLoop()->isMessageThread())
    {
        task_data.function();
        return true;
    }
    return callAsync(task_data);
}

// For a non-blocking task true means only that it was posted; for a blocking one, that it has
// ended, even by an exception.
bool KvMainThreadTask::callAsync(const TaskData& task_data)
{
    if (isBitSet(task_data.flags, MainThreadTaskFlags::NonBlocking)
        && isBitSet(task_data.flags, MainThreadTaskFlags::Blocking))
        KV::Util::KvAssertionControl::checkFailed(
            KV_SOURCE_LOCATION,
            "!IsBitSet(task_data.flags, MainThreadTaskFlags::NonBlocking | MainThreadTaskFlags::Blocking)");

    auto* message_loop = getMessageLoop();
    bool blocking = isBitSet(task_data.flags, MainThreadTaskFlags::Blocking);
    if (blocking && message_loop->isMessageThread())
    {
        // Waiting here would wait for a task that only this thread can run.
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "!\"Blocking main-thread task on the message thread\"");
        blocking = false;
    }

    auto state = blocking ? std::make_shared<BlockingState>() : nullptr;
    // The task holds its own copy of the data and a share of the state, because the caller may
    // have returned before it runs.
    auto task = [data = task_data, state] {
        if (state != nullptr)
        {
            std::lock_guard lock(state->mutex);
            if (state->abandoned)
                return;
            state->running = true;
        }
        // Runs however the function ends, so an exception cannot leave the caller waiting.
        auto release = Orlisk::Lib::Util::finally([&state] {
            if (state == nullptr)
                return;
            {
                std::lock_guard lock(state->mutex);
                state->done = true;
            }
            state->condition.notify_all();
        });
        KV::ErrorHandling::KvTryCatchWrapper::tryCatchFinally(data.location, data.function,
                                                             KV::ErrorHandling::defaultCatchFunction,
                                                             KV::ErrorHandling::defaultFinallyData);
    };

    if (!message_loop->callOnMessageThread(std::move(task)))
    {
        KV::Util::KvAssertionControl::checkFailed(KV_SOURCE_LOCATION, "message_loop_running");
        return false;
    }
    if (state == nullptr)
        return true;

    std::unique_lock lock(state->mutex);
    while (!state->done)
    {
        if (state->condition.wait_for(lock, quit_check_interval, [&state] { return state->done; }))
            break;
        // The loop quits, or the caller's job is being ended: a task that has
        // not begun will never run. One that runs is waited for, since it may
        // use what the caller holds.
        if (!state->running && (message_loop->isQuitMessagePosted() || callerJobShouldExit()))
        {
            // The lock is held from the test of running to this write, so the task cannot begin in
            // between: it has either set running already or will find abandoned set and return
            // without calling the function.
            state->abandoned = true;
            KV_LOG(Warning, Threading,
                   "Blocking main thread task dropped, message loop quits or its job ends. Location: "
                       << task_data.location.getText());
            return false;
        }
    }
    return true;
}
} // namespace KV::Threading
