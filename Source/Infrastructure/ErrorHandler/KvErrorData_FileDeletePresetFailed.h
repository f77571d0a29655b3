/*
 * Defines the record of a preset whose file could not be deleted; it carries the preset's name for
 * the report and the public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Preset::FileDeletePresetFailed.
class KvErrorData_FileDeletePresetFailed : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_FileDeletePresetFailed(std::string preset_name)
        : KvErrorData<std::string>(std::move(preset_name))
    {
        this->m_text_id = Resources::TextIdErrorPresetFileDeletePresetFailed;
        this->m_value_names = {"PresetName"};
        this->m_error_code_text = "ErrorCode::Preset::FileDeletePresetFailed";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // A non-empty list makes getTranslatedPublicText use translateAndReplace, with the name
        // stored at construction as the replacement value.
        return {{"PresetName", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Preset::FileDeletePresetFailed>
{
    using type = KvErrorData_FileDeletePresetFailed;
};
} // namespace KV::ErrorHandling
