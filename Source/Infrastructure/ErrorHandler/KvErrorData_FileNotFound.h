/*
 * Defines the record of a file that was not found, giving its name to the report and the public
 * text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::NotFound.
class KvErrorData_FileNotFound : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_FileNotFound(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorFileNotFound;
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::File::NotFound";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // The name is read from the tuple at each call, so a later translation uses the same value
        // as the first.
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::NotFound>
{
    using type = KvErrorData_FileNotFound;
};
} // namespace KV::ErrorHandling
