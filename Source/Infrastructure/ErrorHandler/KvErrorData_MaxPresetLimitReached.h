/*
 * Describes the refusal to store more presets, as a record without values that the factory selects
 * by its code.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Preset::MaxPresetLimitReached.
class KvErrorData_MaxPresetLimitReached : public KvErrorData<>
{
public:
    KvErrorData_MaxPresetLimitReached()
    {
        // Has its own text id, unlike the internal errors that share the generic one.
        this->m_text_id = Resources::TextIdErrorPresetMaxPresetLimitReached;
        this->m_error_code_text = "ErrorCode::Preset::MaxPresetLimitReached";
    }
};

template <> struct KvErrorKind<ErrorCode::Preset::MaxPresetLimitReached>
{
    using type = KvErrorData_MaxPresetLimitReached;
};
} // namespace KV::ErrorHandling
