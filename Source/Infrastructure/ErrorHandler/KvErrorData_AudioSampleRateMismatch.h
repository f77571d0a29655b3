/*
 * Defines the record of an audio file whose sample rate differs from the project's, with both
 * rates available to the report and the public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::AudioSampleRateMismatch.
// The first rate is the file's, the second the project's.
class KvErrorData_AudioSampleRateMismatch : public KvErrorData<std::string, double, double>
{
public:
    KvErrorData_AudioSampleRateMismatch(std::string filename, double current_sample_rate, double mismatch_sample_rate)
        : KvErrorData<std::string, double, double>(std::move(filename), current_sample_rate, mismatch_sample_rate)
    {
        this->m_text_id = Resources::TextIdErrorFileAudioSampleRateMismatch;
        // Names are matched to values by index, so they must keep the order of the constructor's
        // arguments.
        this->m_value_names = {"Filename", "CurrentSampleRate", "MismatchSampleRate"};
        this->m_error_code_text = "ErrorCode::File::AudioSampleRateMismatch";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // Arguments ("a.wav", 44100, 48000) give 44100 as file_sample_rate and 48000 as
        // project_sample_rate; swapping the two at creation would swap them in the message.
        return {{"filename", juce::String(std::get<0>(this->m_values))},
                {"file_sample_rate", juce::String(std::get<1>(this->m_values))},
                {"project_sample_rate", juce::String(std::get<2>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::AudioSampleRateMismatch>
{
    using type = KvErrorData_AudioSampleRateMismatch;
};
} // namespace KV::ErrorHandling
