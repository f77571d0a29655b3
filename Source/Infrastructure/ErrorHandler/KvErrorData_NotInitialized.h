/*
 * Marks the use of something before its initialization, as a value-free record bound to its code.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Internal::Uninitialized.
class KvErrorData_NotInitialized : public KvErrorData<>
{
public:
    KvErrorData_NotInitialized()
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        // The code is called Uninitialized although the class says NotInitialized; search for both
        // names.
        this->m_error_code_text = "ErrorCode::Internal::Uninitialized";
    }
};

template <> struct KvErrorKind<ErrorCode::Internal::Uninitialized>
{
    using type = KvErrorData_NotInitialized;
};
} // namespace KV::ErrorHandling
