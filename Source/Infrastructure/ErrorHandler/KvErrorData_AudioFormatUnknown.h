/*
 * Defines the record of an audio file whose format is unknown, carrying the file name for both the
 * report and the public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::AudioFormatUnknown.
class KvErrorData_AudioFormatUnknown : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_AudioFormatUnknown(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorFileAudioFormatUnknown;
        // Labels the value in the report: "a.xyz" becomes "Filename:a.xyz; ". The translation
        // variable in getTextVariables is spelled "filename", in lower case.
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::File::AudioFormatUnknown";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::AudioFormatUnknown>
{
    using type = KvErrorData_AudioFormatUnknown;
};
} // namespace KV::ErrorHandling
