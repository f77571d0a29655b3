/*
 * Defines the record of a preset file that could not be loaded, which carries no values.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Preset::FileLoadPresetFailed.
class KvErrorData_FileLoadPresetFailed : public KvErrorData<>
{
public:
    KvErrorData_FileLoadPresetFailed()
    {
        // The public text can't name the file or preset; such details can only be given through
        // setAdditionalText.
        this->m_text_id = Resources::TextIdErrorPresetFileLoadPresetFailed;
        this->m_error_code_text = "ErrorCode::Preset::FileLoadPresetFailed";
    }
};

template <> struct KvErrorKind<ErrorCode::Preset::FileLoadPresetFailed>
{
    using type = KvErrorData_FileLoadPresetFailed;
};
} // namespace KV::ErrorHandling
