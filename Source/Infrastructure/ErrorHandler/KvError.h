#pragma once

#include <memory>
#include <string>

#include "Infrastructure/ErrorHandler/KvException.h"

namespace KV::ErrorHandling
{
class KvErrorData_Base;

// The exception that carries a registered error record and its code. An
// empty KvError (no text, no record, code NotSet) stands for no particular error.
class KvError : public KvException
{
public:
    KvError();
    KvError(std::string text, std::shared_ptr<KvErrorData_Base> error_data);
    KvError(const KvError&) = default;
    KvError& operator=(const KvError&) = default;
    ~KvError() override = default;

    const std::shared_ptr<KvErrorData_Base>& getErrorData() const noexcept { return m_error_data; }
    int getErrorCode() const noexcept { return m_error_code; }

private:
    std::shared_ptr<KvErrorData_Base> m_error_data;
    int m_error_code;
};
} // namespace KV::ErrorHandling
