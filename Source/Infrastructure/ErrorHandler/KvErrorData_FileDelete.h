/*
 * Defines the record of a file that could not be deleted, giving its name to the report and the
 * public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::Delete.
class KvErrorData_FileDelete : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_FileDelete(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorFileDelete;
        // For "a.tmp" the values text is "Filename:a.tmp; "; the translation gets the same value
        // as "filename".
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::File::Delete";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::Delete>
{
    using type = KvErrorData_FileDelete;
};
} // namespace KV::ErrorHandling
