/*
 * Supplies the record for a broken internal assumption; it takes no values, so the factory call
 * needs just code and location.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Internal::LogicError.
class KvErrorData_LogicError : public KvErrorData<>
{
public:
    KvErrorData_LogicError()
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        // Names the code, since the generic text id above does not.
        this->m_error_code_text = "ErrorCode::Internal::LogicError";
    }
};

template <> struct KvErrorKind<ErrorCode::Internal::LogicError>
{
    using type = KvErrorData_LogicError;
};
} // namespace KV::ErrorHandling
