#include "Infrastructure/Common/KvApplicationExitCode.h"

#include <unordered_map>

namespace KV::Lifecycle
{
namespace
{
const std::unordered_map<KV::ErrorHandling::KvErrorCode_t, ApplicationExitCode> m_exit_code_map{
    {0, ApplicationExitCode::KvException},      {4, ApplicationExitCode::KvException},
    {2, ApplicationExitCode::GeneralException}, {3, ApplicationExitCode::StdException},
    {1, ApplicationExitCode::AssertionFailed},
    // The self-test's own errors: an unattended run ends with the outcome of
    // the run also when the error's clearing ends it before run control does.
    {450, ApplicationExitCode::UserStopped},    {451, ApplicationExitCode::AutomatedTestFailed},
};

constexpr int first_internal_error_code = 201;
constexpr int last_internal_error_code = 248;
} // namespace

ApplicationExitCode getApplicationExitCode(KV::ErrorHandling::KvErrorCode_t error_code)
{
    if (const auto it = m_exit_code_map.find(error_code); it != m_exit_code_map.end())
        return it->second;
    if (error_code >= first_internal_error_code && error_code <= last_internal_error_code)
        return ApplicationExitCode::InternalError;
    return ApplicationExitCode::KvError;
}
} // namespace KV::Lifecycle
