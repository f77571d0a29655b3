/*
 * Reports an internal entity that is not defined, as a value-free record bound to its code.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Internal::UndefinedEntity.
class KvErrorData_UndefinedEntity : public KvErrorData<>
{
public:
    KvErrorData_UndefinedEntity()
    {
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        // The record does not hold which entity it was; just the code and location point to it.
        this->m_error_code_text = "ErrorCode::Internal::UndefinedEntity";
    }
};

template <> struct KvErrorKind<ErrorCode::Internal::UndefinedEntity>
{
    using type = KvErrorData_UndefinedEntity;
};
} // namespace KV::ErrorHandling
