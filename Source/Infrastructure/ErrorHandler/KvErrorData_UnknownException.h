#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Exception::Unknown.
// An exception of any other type caught by a try/catch wrapper.
class KvErrorData_UnknownException : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_UnknownException(std::string description) : KvErrorData<std::string>(std::move(description))
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        this->m_value_names = {"Description"};
        this->m_error_code_text = "ErrorCode::Exception::Unknown";
    }
};

template <> struct KvErrorKind<ErrorCode::Exception::Unknown>
{
    using type = KvErrorData_UnknownException;
};
} // namespace KV::ErrorHandling
