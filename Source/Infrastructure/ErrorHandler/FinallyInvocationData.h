#pragma once

#include <cstdint>
#include <functional>

namespace KV::ErrorHandling
{
// The caller's "finally" work for the try/catch wrapper and when it runs.
class FinallyInvocationData
{
public:
    enum InvocationMode : std::int32_t
    {
        // As soon as the try function has ended, by return or by exception.
        AfterTryBlock = 0,
        // When the wrapper is left, after the exception handling, on every way out.
        OnExit = 1
    };

    FinallyInvocationData() = default;
    FinallyInvocationData(std::function<void()> finally_function, std::int32_t invocation_mode)
        : m_finally_function(std::move(finally_function)), m_invocation_mode(invocation_mode)
    {
    }

    // Calls the function when it is set and the mode matches.
    void invokeIf(std::int32_t mode) const
    {
        if (m_finally_function && m_invocation_mode == mode)
            m_finally_function();
    }

    std::int32_t getInvocationMode() const noexcept { return m_invocation_mode; }

private:
    std::function<void()> m_finally_function;
    std::int32_t m_invocation_mode = AfterTryBlock;
};
} // namespace KV::ErrorHandling
