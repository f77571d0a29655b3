#pragma once

// How records and enumerations shared across the application appear in log lines
// and error texts. The string builder appends any type through its stream
// operator, so these operators serve both streams and StringConcat.

#include "Infrastructure/Common/KvApplicationExitCode.h"
#include "Infrastructure/Common/KvPresetsChangedType.h"
#include "Infrastructure/ErrorHandler/KvErrorData.h"
#include "Infrastructure/ThreadPool/KvJobControlObject.h"
#include "Infrastructure/ThreadPool/KvThreadPoolDefinitions.h"
#include "Infrastructure/ThreadPool/KvThreadPoolJob.h"
#include "Utilities/KvEnumNames.h"
#include "Utilities/KvUuid.h"

#include <memory>
#include <ostream>

namespace KV::ThreadPool
{
// "KvJobGroupId:" + the group's name (nothing for an unknown value).
inline std::ostream& operator<<(std::ostream& stream, KvJobGroupId group_id)
{
    return stream << "KvJobGroupId:" << KV::Enum::name(group_id);
}

// "KvJobControlObject(JobId:0123...cdef, GroupId:KvJobGroupId:..., R/F/C" +
// running/finished/cancelled as 1 or 0 (no closing parenthesis).
inline std::ostream& operator<<(std::ostream& stream, const KvJobControlObject& control)
{
    const bool running = control.m_job != nullptr && control.m_job->isRunning();
    return stream << "KvJobControlObject(JobId:" << control.m_job_id.getAbbreviatedString(4)
                  << ", GroupId:" << control.m_job_group_id << ", R/F/C" << (running ? 1 : 0) << "/"
                  << (control.m_finished.load() ? 1 : 0) << "/" << (control.m_cancelled.load() ? 1 : 0);
}
} // namespace KV::ThreadPool

namespace KV::Lifecycle
{
// The exit code's name; nothing for an unknown value.
inline std::ostream& operator<<(std::ostream& stream, ApplicationExitCode code)
{
    return stream << KV::Enum::name(code);
}
} // namespace KV::Lifecycle

namespace KV::ErrorHandling
{
// "KvErrorData<" + the record's error code + ">".
inline std::ostream& operator<<(std::ostream& stream, const std::shared_ptr<KvErrorData_Base>& error_data)
{
    stream << "KvErrorData<";
    if (error_data)
        stream << error_data->getErrorCode();
    return stream << ">";
}
} // namespace KV::ErrorHandling

namespace KV::Preset
{
// The change kind's name; a combination without a name of its own writes nothing.
inline std::ostream& operator<<(std::ostream& stream, PresetsChangedType type)
{
    return stream << KV::Enum::name(type);
}
} // namespace KV::Preset
