#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Processing::SettingOutOfRange: the setting's name as the
// settings dialog shows it, its value with unit, the values the groove can be
// laid out with and where the setting is changed, as texts.
class KvErrorData_ProcessingSettingOutOfRange : public KvErrorData<std::string, std::string, std::string, std::string>
{
public:
    KvErrorData_ProcessingSettingOutOfRange(std::string setting, std::string value, std::string range, std::string place)
        : KvErrorData<std::string, std::string, std::string, std::string>(std::move(setting), std::move(value),
                                                                          std::move(range), std::move(place))
    {
        this->m_text_id = Resources::TextIdErrorProcessingSettingOutOfRange;
        this->m_value_names = {"Setting", "Value", "Range", "Place"};
        this->m_error_code_text = "ErrorCode::Processing::SettingOutOfRange";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"Setting", juce::String(std::get<0>(this->m_values))},
                {"Value", juce::String(std::get<1>(this->m_values))},
                {"Range", juce::String(std::get<2>(this->m_values))},
                {"Place", juce::String(std::get<3>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Processing::SettingOutOfRange>
{
    using type = KvErrorData_ProcessingSettingOutOfRange;
};
} // namespace KV::ErrorHandling
