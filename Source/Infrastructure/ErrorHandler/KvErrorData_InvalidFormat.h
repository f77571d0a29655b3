/*
 * Describes a file whose format was refused, carrying the filename both as a stored value and as a
 * variable for the translated text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::InvalidFormat.
class KvErrorData_InvalidFormat : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_InvalidFormat(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorFileInvalidFormat;
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::File::InvalidFormat";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // The key is lower case here, while m_value_names has "Filename"; the two lists are
        // separate, so renaming one leaves the other as it is.
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::File::InvalidFormat>
{
    using type = KvErrorData_InvalidFormat;
};
} // namespace KV::ErrorHandling
