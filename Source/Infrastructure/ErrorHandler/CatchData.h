#pragma once

#include <any>
#include <cstdint>
#include <memory>

namespace KV::ErrorHandling
{
class KvErrorData_Base;

// What a catch function of the try/catch wrapper receives: a copy of the
// caught exception, the flags that decide what happens after the catch
// function, and the error record of the exception.
class CatchData
{
public:
    enum Flag : std::uint32_t
    {
        // Pass the exception on to the next enclosing wrapper.
        Rethrow = 1,
        // Hand the error record to the error handler.
        SetError = 2
    };

    CatchData() = default;
    CatchData(std::any exception, std::uint32_t flags) : m_exception(std::move(exception)), m_flags(flags) {}

    void setRethrow() noexcept { m_flags |= Rethrow; }
    void clearSetError() noexcept { m_flags &= ~static_cast<std::uint32_t>(SetError); }
    bool isFlagSet(Flag flag) const noexcept { return (m_flags & flag) == flag; }

    std::any m_exception;
    std::uint32_t m_flags = 0;
    std::shared_ptr<KvErrorData_Base> m_error_data;
};
} // namespace KV::ErrorHandling
