#pragma once

#include "Infrastructure/ErrorHandler/CatchData.h"
#include "Infrastructure/ErrorHandler/KvException.h"

namespace KV::ErrorHandling
{
// Carries an exception that an inner try/catch wrapper handled to the next
// enclosing wrapper, with the inner catch data (rethrow and set-error cleared).
class KvRethrowException : public KvException
{
public:
    explicit KvRethrowException(CatchData catch_data) : m_catch_data(std::move(catch_data))
    {
        m_catch_data.m_flags &= ~static_cast<std::uint32_t>(CatchData::Rethrow | CatchData::SetError);
    }
    KvRethrowException(const KvRethrowException&) = default;
    ~KvRethrowException() override = default;

    CatchData getCatchData() const { return m_catch_data; }

private:
    CatchData m_catch_data;
};
} // namespace KV::ErrorHandling
