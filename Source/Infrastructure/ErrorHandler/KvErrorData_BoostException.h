#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Exception::BoostException.
// A Boost exception caught by a try/catch wrapper; holds its diagnostic text.
class KvErrorData_BoostException : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_BoostException(std::string description) : KvErrorData<std::string>(std::move(description))
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        this->m_value_names = {"Description"};
        this->m_error_code_text = "ErrorCode::Exception::BoostException";
    }
};

template <> struct KvErrorKind<ErrorCode::Exception::BoostException>
{
    using type = KvErrorData_BoostException;
};
} // namespace KV::ErrorHandling
