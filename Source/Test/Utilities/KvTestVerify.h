#pragma once

#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Utilities/DebugBreak.h"

#include <functional>

namespace KV::Test::Util
{
// The check of every self-test result.
class KvTestVerify
{
public:
    // Returns on true. On false: the functor when set; otherwise by the fail
    // action: 0 breaks into the debugger, 1 raises the self-test failure error
    // (and throws), any other value returns.
    static void verify(bool condition)
    {
        if (condition)
            return;
        if (m_verify_functor)
        {
            m_verify_functor();
            return;
        }
        if (m_fail_action == 0)
            Orlisk::Lib::Util::debugBreak();
        else if (m_fail_action == 1)
            KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Test::AutomatedTestFailed>(
                KV_SOURCE_LOCATION);
    }

    static inline int m_fail_action = 1;
    static inline std::function<void()> m_verify_functor;
};
} // namespace KV::Test::Util
