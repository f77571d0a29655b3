/*
 * Defines the record of a file that could not be opened, giving its name to the report and the
 * public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::Open.
class KvErrorData_FileOpen : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_FileOpen(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorFileOpen;
        // Only labels the value in the report; the translation takes its variable name from
        // getTextVariables.
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::File::Open";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::Open>
{
    using type = KvErrorData_FileOpen;
};
} // namespace KV::ErrorHandling
