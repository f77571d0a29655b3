#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::ParsingFailed: the file the user opened. Text
// that is no JSON is told as such; a document refused for what it holds (a
// value out of range, a member of the wrong type) is told with the reason,
// which names the place and the value in the user's terms.
class KvErrorData_ProjectDataParsingFailed : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_ProjectDataParsingFailed(std::string filename) : KvErrorData<std::string>(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorProjectParsingProjectFileFailed;
        this->m_value_names = {"Filename"};
        this->m_error_code_text = "ErrorCode::Project::ParsingFailed";
    }

    KvErrorData_ProjectDataParsingFailed(std::string filename, std::string reason)
        : KvErrorData_ProjectDataParsingFailed(std::move(filename))
    {
        this->m_text_id = Resources::TextIdErrorProjectDocumentRefused;
        m_reason = std::move(reason);
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        if (m_reason.empty())
            return {{"filename", juce::String(std::get<0>(this->m_values))}};
        return {{"filename", juce::String(std::get<0>(this->m_values))},
                {"Reason", juce::String::fromUTF8(m_reason.c_str())}};
    }

private:
    std::string m_reason;
};

template <> struct KvErrorKind<ErrorCode::Project::ParsingFailed>
{
    using type = KvErrorData_ProjectDataParsingFailed;
};
} // namespace KV::ErrorHandling
