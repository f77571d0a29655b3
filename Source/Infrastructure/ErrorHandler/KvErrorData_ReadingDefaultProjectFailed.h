/*
 * Describes the failure to read the default project, as a record without values that is selected
 * by its code.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::ReadingDefaultProjectFailed.
class KvErrorData_ReadingDefaultProjectFailed : public KvErrorData<>
{
public:
    KvErrorData_ReadingDefaultProjectFailed()
    {
        // No cause is stored in the record, so the text has to stand without variables.
        this->m_text_id = Resources::TextIdErrorProjectReadingDefaultProjectFailed;
        this->m_error_code_text = "ErrorCode::Project::ReadingDefaultProjectFailed";
    }
};

template <> struct KvErrorKind<ErrorCode::Project::ReadingDefaultProjectFailed>
{
    using type = KvErrorData_ReadingDefaultProjectFailed;
};
} // namespace KV::ErrorHandling
