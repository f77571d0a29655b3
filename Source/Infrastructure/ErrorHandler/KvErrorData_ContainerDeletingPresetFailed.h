/*
 * Defines the record of a preset that could not be deleted from its container, identified by the
 * preset's name in both report and public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Preset::ContainerDeletingPresetFailed.
class KvErrorData_ContainerDeletingPresetFailed : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_ContainerDeletingPresetFailed(std::string preset_name)
        : KvErrorData<std::string>(std::move(preset_name))
    {
        this->m_text_id = Resources::TextIdErrorPresetContainerDeletingPresetFailed;
        // A preset called "Warm" is reported as "PresetName:Warm; ". Renaming this label changes
        // the report only, not the variable used for the translation.
        this->m_value_names = {"PresetName"};
        this->m_error_code_text = "ErrorCode::Preset::ContainerDeletingPresetFailed";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"PresetName", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Preset::ContainerDeletingPresetFailed>
{
    using type = KvErrorData_ContainerDeletingPresetFailed;
};
} // namespace KV::ErrorHandling
