#pragma once

#include <functional>

namespace KV::Test::Util
{
// The check of every self-test result.
class KvTestVerify
{
public:
    // Returns on true. On false: the functor when set; otherwise by the fail
    // action. 0 breaks into the debugger when one is attached and otherwise
    // acts as 1 (a bare trap would end the application); 1 raises the
    // self-test failure error (and throws); any other value returns. Every
    // path that goes on logs the caller's location.
    static void verify(bool condition, const char* caller_file = __builtin_FILE(), int caller_line = __builtin_LINE(),
                       const char* caller_function = __builtin_FUNCTION());

    static inline int m_fail_action = 1;
    static inline std::function<void()> m_verify_functor;
};
} // namespace KV::Test::Util
