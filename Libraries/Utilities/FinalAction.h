/*
 * Ties a cleanup function to a destructor, so that it also runs on early returns and during stack
 * unwinding.
 */
#pragma once

#include <utility>

#include "Utilities/RaiiBase.h"

namespace Orlisk::Lib::Util
{
// Scope guard: calls the function once when the scope ends, unless dismissed.
template <class F>
class FinalAction : public RaiiBase
{
public:
    explicit FinalAction(F f) : m_function(std::move(f)) {}
    FinalAction(FinalAction&& other) noexcept : m_function(std::move(other.m_function)), m_active(other.m_active)
    {
        // Leaves the function to the new guard; otherwise both destructors would call it.
        other.m_active = false;
    }
    FinalAction(const FinalAction&) = delete;
    FinalAction& operator=(const FinalAction&) = delete;

    ~FinalAction() override
    {
        // The function must not throw: an exception leaving a destructor ends the program.
        if (m_active)
            m_function();
    }

    void dismiss() noexcept { m_active = false; }

private:
    F m_function;
    bool m_active = true;
};

// Keep the result in a named variable, as a discarded temporary runs the function at once.
template <class F>
[[nodiscard]] FinalAction<F> finally(F f)
{
    return FinalAction<F>(std::move(f));
}
} // namespace Orlisk::Lib::Util
