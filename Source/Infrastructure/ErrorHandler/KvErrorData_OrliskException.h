#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Exception::OrliskException.
// A library exception caught by a try/catch wrapper; holds its description.
class KvErrorData_OrliskException : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_OrliskException(std::string description) : KvErrorData<std::string>(std::move(description))
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        this->m_value_names = {"Description"};
        this->m_error_code_text = "ErrorCode::Exception::OrliskException";
    }
};

template <> struct KvErrorKind<ErrorCode::Exception::OrliskException>
{
    using type = KvErrorData_OrliskException;
};
} // namespace KV::ErrorHandling
