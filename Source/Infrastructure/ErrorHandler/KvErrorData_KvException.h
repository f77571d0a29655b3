#pragma once

#include <any>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Exception::KvException.
// An application exception (KvException or KvError) caught by a try/catch wrapper; holds a KvException with its text.
class KvErrorData_KvException : public KvErrorData<std::any>
{
public:
    explicit KvErrorData_KvException(std::any description) : KvErrorData<std::any>(std::move(description))
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        this->m_value_names = {"Description"};
        this->m_error_code_text = "ErrorCode::Exception::KvException";
    }
};

template <> struct KvErrorKind<ErrorCode::Exception::KvException>
{
    using type = KvErrorData_KvException;
};
} // namespace KV::ErrorHandling
