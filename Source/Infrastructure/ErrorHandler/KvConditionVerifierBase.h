#pragma once

#include <functional>
#include <mutex>

#include "Utilities/KvSourceLocationInfo.h"

namespace KV::ErrorHandling
{
// The process-wide test hook of the condition verifiers: while it is on, its
// functor can make chosen checks fail (never pass).
class KvConditionVerifierBase
{
public:
    using TestErrorsFunctor = std::function<bool(int error_code, KvSourceLocationInfo location, bool condition)>;

    // The hook's answer for one check: the functor's answer when one is
    // installed, otherwise false while the hook is on.
    static bool checkTestErrors(int error_code, KvSourceLocationInfo location, bool condition);
    static void setTestErrors(bool enabled, TestErrorsFunctor functor);

protected:
    // Whether the hook is on and has a functor to ask.
    static bool isTestHookActive();

private:
    static inline std::mutex m_mutex;
    static inline bool m_test_errors = false;
    static inline TestErrorsFunctor m_test_errors_functor;
};
} // namespace KV::ErrorHandling
