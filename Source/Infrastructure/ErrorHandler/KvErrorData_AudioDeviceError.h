/*
 * Defines the record of an audio device error, whose message appears in the report and is also
 * offered to the translated public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Audio::DeviceError.
class KvErrorData_AudioDeviceError : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_AudioDeviceError(std::string custom_text) : KvErrorData<std::string>(std::move(custom_text))
    {
        this->m_text_id = Resources::TextIdErrorAudioDevice;
        this->m_value_names = {"CustomText"};
        this->m_error_code_text = "ErrorCode::Audio::DeviceError";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // The one value has two names: "CustomText" labels it in the report,
        // "AudioDeviceErrorText" is the variable name handed to the translation.
        return {{"AudioDeviceErrorText", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Audio::DeviceError>
{
    using type = KvErrorData_AudioDeviceError;
};
} // namespace KV::ErrorHandling
