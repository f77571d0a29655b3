/*
 * Defines the record of a preset that could not be added to its container, identified by the
 * preset's name in both report and public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Preset::ContainerAddingPresetFailed.
class KvErrorData_ContainerAddingPresetFailed : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_ContainerAddingPresetFailed(std::string preset_name)
        : KvErrorData<std::string>(std::move(preset_name))
    {
        this->m_text_id = Resources::TextIdErrorPresetContainerAddingPresetFailed;
        this->m_value_names = {"PresetName"};
        this->m_error_code_text = "ErrorCode::Preset::ContainerAddingPresetFailed";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // Reads the stored tuple because the constructor moved its argument there. This
        // "PresetName" is the translation variable, set separately from the equal report label.
        return {{"PresetName", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Preset::ContainerAddingPresetFailed>
{
    using type = KvErrorData_ContainerAddingPresetFailed;
};
} // namespace KV::ErrorHandling
