/*
 * Supplies the catch-all internal error: a record without values, which the factory finds through
 * the KvErrorKind specialization.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Internal::GeneralError.
class KvErrorData_GeneralError : public KvErrorData<>
{
public:
    KvErrorData_GeneralError()
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        // The text id is shared with other internal errors, so this string tells them apart.
        this->m_error_code_text = "ErrorCode::Internal::GeneralError";
    }
};

template <> struct KvErrorKind<ErrorCode::Internal::GeneralError>
{
    using type = KvErrorData_GeneralError;
};
} // namespace KV::ErrorHandling
