#pragma once

#include <any>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Exception::StdException.
// A standard exception caught by a try/catch wrapper; its what() text goes to the additional text.
class KvErrorData_StdException : public KvErrorData<std::any>
{
public:
    explicit KvErrorData_StdException(std::any description) : KvErrorData<std::any>(std::move(description))
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        this->m_value_names = {"Description"};
        this->m_error_code_text = "ErrorCode::Exception::StdException";
    }
};

template <> struct KvErrorKind<ErrorCode::Exception::StdException>
{
    using type = KvErrorData_StdException;
};
} // namespace KV::ErrorHandling
