/*
 * Marks a call into functionality that does not exist yet, as a value-free record bound to its
 * code.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Internal::NotImplemented.
class KvErrorData_NotImplemented : public KvErrorData<>
{
public:
    KvErrorData_NotImplemented()
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        // The code text identifies the error, because the text id is the generic internal one.
        this->m_error_code_text = "ErrorCode::Internal::NotImplemented";
    }
};

template <> struct KvErrorKind<ErrorCode::Internal::NotImplemented>
{
    using type = KvErrorData_NotImplemented;
};
} // namespace KV::ErrorHandling
