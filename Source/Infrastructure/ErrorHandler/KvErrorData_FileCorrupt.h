/*
 * Defines the record of a corrupt file, giving its name to the report and the public text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::Corrupt.
class KvErrorData_FileCorrupt : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_FileCorrupt(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorFileCorrupt;
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::File::Corrupt";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

// Ties the error code to its record class at compile time, so that KvErrorKind with this code
// yields KvErrorData_FileCorrupt as type.
template <> struct KvErrorKind<ErrorCode::File::Corrupt>
{
    using type = KvErrorData_FileCorrupt;
};
} // namespace KV::ErrorHandling
