/*
 * Defines the record of an audio file with an unsupported sample rate, passing the file name and
 * the rate to the report and the public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::AudioSampleRateNotSupported.
class KvErrorData_AudioSampleRateNotSupported : public KvErrorData<std::string, double>
{
public:
    KvErrorData_AudioSampleRateNotSupported(std::string filename, double sample_rate)
        : KvErrorData<std::string, double>(std::move(filename), sample_rate)
    {
        this->m_text_id = Resources::TextIdErrorFileAudioSampleRateNotSupported;
        // One name per value, in constructor order; a value without a name at its index would be
        // printed bare.
        this->m_value_names = {"Filename", "SampleRate"};
        this->m_error_code_text = "ErrorCode::File::AudioSampleRateNotSupported";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // Tuple index 0 is the file name and index 1 the rate, as passed to the base constructor.
        return {{"filename", juce::String(std::get<0>(this->m_values))},
                {"sample_rate", juce::String(std::get<1>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::AudioSampleRateNotSupported>
{
    using type = KvErrorData_AudioSampleRateNotSupported;
};
} // namespace KV::ErrorHandling
