#include "Infrastructure/ErrorHandler/KvConditionVerifierBase.h"

namespace KV::ErrorHandling
{
bool KvConditionVerifierBase::checkTestErrors(int error_code, KvSourceLocationInfo location, bool condition)
{
    std::lock_guard lock(m_mutex);
    if (m_test_errors_functor)
        return m_test_errors_functor(error_code, location, condition);
    return !m_test_errors;
}

void KvConditionVerifierBase::setTestErrors(bool enabled, TestErrorsFunctor functor)
{
    std::lock_guard lock(m_mutex);
    m_test_errors = enabled;
    // The previous functor is destroyed here, under the lock.
    m_test_errors_functor = std::move(functor);
}

bool KvConditionVerifierBase::isTestHookActive()
{
    std::lock_guard lock(m_mutex);
    return m_test_errors && static_cast<bool>(m_test_errors_functor);
}
} // namespace KV::ErrorHandling
