/*
 * Describes the refused attempt to overwrite a factory preset, as a record without values that is
 * selected by its code.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Preset::OverwritingFactoryPresetNotAllowed.
class KvErrorData_OverwritingFactoryPresetNotAllowed : public KvErrorData<>
{
public:
    KvErrorData_OverwritingFactoryPresetNotAllowed()
    {
        this->m_text_id = Resources::TextIdErrorPresetOverwritingFactoryPresetNotAllowed;
        this->m_error_code_text = "ErrorCode::Preset::OverwritingFactoryPresetNotAllowed";
    }
};

// Lets createErrorData() pick the class at compile time; a code without such a specialization does
// not compile there.
template <> struct KvErrorKind<ErrorCode::Preset::OverwritingFactoryPresetNotAllowed>
{
    using type = KvErrorData_OverwritingFactoryPresetNotAllowed;
};
} // namespace KV::ErrorHandling
