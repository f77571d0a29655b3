/*
 * Defines the record of a file that could not be written, giving its name to the report and the
 * public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::Write.
class KvErrorData_FileWrite : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_FileWrite(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorFileWrite;
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::File::Write";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // The std::string is converted to juce::String here, as the translation variables use that
        // type while the record keeps the standard one.
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::Write>
{
    using type = KvErrorData_FileWrite;
};
} // namespace KV::ErrorHandling
