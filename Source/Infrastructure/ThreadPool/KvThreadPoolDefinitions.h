#pragma once

// Shared vocabulary of the thread pool: job groups, job ids, job states.

#include "Utilities/KvEnumNames.h"
#include "Utilities/KvUuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KV::ThreadPool
{
#define KV_THREAD_POOL_JOB_GROUP_LIST(X)                                                         \
    X(StandAlone, 0)                                                                             \
    X(MasterThumbnailGeneration, 1)                                                              \
    X(PreviewThumbnailGeneration, 2)                                                             \
    X(GrooveProcessing, 3)                                                                       \
    X(ClearGroove, 4)                                                                            \
    X(SaveProjectBundle, 5)                                                                      \
    X(LoadProject, 6)

KV_ENUM_CLASS(KvJobGroupId, std::int32_t, KV_THREAD_POOL_JOB_GROUP_LIST)

using KvJobId = KV::Util::KvUuid;
using JobGroupIdVector = std::vector<KvJobGroupId>;

// Priority of the worker threads on the historical 0 (lowest) .. 9 scale;
// mapped onto the framework's priority classes by the pool.
using JuceThreadPriority = int;

enum class JobState : std::int32_t
{
    Pending = 1,
    Running = 2,
    Finished = 3
};

// The groups whose jobs read project data; locked while project data is replaced.
inline const JobGroupIdVector ProjectDataJobGroups{KvJobGroupId::MasterThumbnailGeneration,
                                                   KvJobGroupId::PreviewThumbnailGeneration,
                                                   KvJobGroupId::LoadProject,
                                                   KvJobGroupId::SaveProjectBundle};

// Enumerator name of a group, empty for a value outside the known groups.
inline std::string getJobGroupIdName(KvJobGroupId group_id)
{
    return std::string(KV::Enum::name(group_id));
}
} // namespace KV::ThreadPool
