/*
 * Reports a lock that could not be taken at once, as a value-free record bound to its code.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Internal::TryLockError.
class KvErrorData_TryLockError : public KvErrorData<>
{
public:
    KvErrorData_TryLockError()
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        // Tells this error from the others that use the generic text id.
        this->m_error_code_text = "ErrorCode::Internal::TryLockError";
    }
};

template <> struct KvErrorKind<ErrorCode::Internal::TryLockError>
{
    using type = KvErrorData_TryLockError;
};
} // namespace KV::ErrorHandling
