#pragma once

#include "Utilities/KvSourceLocationInfo.h"

#include <chrono>
#include <functional>

namespace KV::Threading
{
// Bits of a main-thread task request.
enum MainThreadTaskFlags : int
{
    Blocking = 1,
    NonBlocking = 2,
    ForceAsync = 4
};

// Runs a function on the message thread: at once when the caller already is
// on it, otherwise posted to the message loop; a blocking caller waits until
// the function has run. A blocking caller is released (with false) when the
// application starts quitting before its task has begun, so no caller waits
// for a loop that will never run its task.
class KvMainThreadTask
{
public:
    struct TaskData
    {
        TaskData(std::function<void()> task_function) : function(std::move(task_function)) {}
        TaskData(const KvSourceLocationInfo& task_location, int task_flags, std::function<void()> task_function)
            : location(task_location), flags(task_flags), function(std::move(task_function))
        {
        }

        KvSourceLocationInfo location{"", 0, ""};
        int flags = 0;
        std::function<void()> function;
    };

    static bool callNonBlocking(const KvSourceLocationInfo& location, const std::function<void()>& function);
    static bool callBlocking(const KvSourceLocationInfo& location, const std::function<void()>& function);
    // Whether the calling thread runs a pool job that has been asked to end:
    // a wait for the message thread must then give up, since the message
    // thread may be the one taking the pool down and waiting for the job.
    static bool callerJobShouldExit();
    static bool call(TaskData& task_data, const KvSourceLocationInfo& location, int flags);
    static bool execute(const TaskData& task_data);
    static bool callAsync(const TaskData& task_data);

    // How often a blocking caller checks whether the application quits.
    static constexpr std::chrono::milliseconds quit_check_interval{50};
};
} // namespace KV::Threading
