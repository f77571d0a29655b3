/*
 * Describes a file of another version than expected, storing the filename and both version numbers
 * and turning them into text variables on request.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::VersionMismatch.
class KvErrorData_VersionMismatch : public KvErrorData<std::string, unsigned int, unsigned int>
{
public:
    // Expected comes before got; both are unsigned int, so a swap compiles.
    KvErrorData_VersionMismatch(std::string filename, unsigned int version_expected, unsigned int version_got)
        : KvErrorData<std::string, unsigned int, unsigned int>(std::move(filename), version_expected, version_got)
    {
        this->m_text_id = Resources::TextIdErrorFileVersionMismatch;
        this->m_value_names = {"Filename", "VersionExpected", "VersionGot"};
        this->m_error_code_text = "ErrorCode::File::VersionMismatch";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // The numbers turn into decimal text here, so expected 3 and got 5 give "3" and "5". These
        // keys are spelled differently from m_value_names.
        return {{"filename", juce::String(std::get<0>(this->m_values))},
                {"version_expected", juce::String(std::get<1>(this->m_values))},
                {"version_got", juce::String(std::get<2>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::VersionMismatch>
{
    using type = KvErrorData_VersionMismatch;
};
} // namespace KV::ErrorHandling
