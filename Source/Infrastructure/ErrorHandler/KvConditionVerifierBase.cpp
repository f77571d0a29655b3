#include "Infrastructure/ErrorHandler/KvConditionVerifierBase.h"

#include <utility>

namespace KV::ErrorHandling
{
bool KvConditionVerifierBase::checkTestErrors(int error_code, KvSourceLocationInfo location, bool condition)
{
    TestErrorsFunctor functor;
    bool test_errors = false;
    {
        std::lock_guard lock(m_mutex);
        functor = m_test_errors_functor;
        test_errors = m_test_errors;
    }
    // Called without the lock: the functor may itself run checks or change the hook.
    if (functor)
        return functor(error_code, location, condition);
    return !test_errors;
}

void KvConditionVerifierBase::setTestErrors(bool enabled, TestErrorsFunctor functor)
{
    TestErrorsFunctor previous;
    {
        std::lock_guard lock(m_mutex);
        m_test_errors = enabled;
        previous = std::exchange(m_test_errors_functor, std::move(functor));
    }
    // The previous functor is destroyed here, after the lock.
}

bool KvConditionVerifierBase::isTestHookActive()
{
    std::lock_guard lock(m_mutex);
    return m_test_errors && static_cast<bool>(m_test_errors_functor);
}
} // namespace KV::ErrorHandling
