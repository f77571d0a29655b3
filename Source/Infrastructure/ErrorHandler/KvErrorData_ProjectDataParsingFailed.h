#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::ParsingFailed.
class KvErrorData_ProjectDataParsingFailed : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_ProjectDataParsingFailed(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorProjectParsingProjectFileFailed;
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::Project::ParsingFailed";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"filename", juce::String(std::get<0>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Project::ParsingFailed>
{
    using type = KvErrorData_ProjectDataParsingFailed;
};
} // namespace KV::ErrorHandling
