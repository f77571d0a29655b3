/*
 * Describes a side that would hold too many tracks, storing side, count and limit and offering the
 * same three to the translated text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::TrackLimitExceeded: the side, the tracks it
// would hold and the most a side holds, as texts.
class KvErrorData_ProjectTrackLimitExceeded : public KvErrorData<std::string, std::string, std::string>
{
public:
    // The numbers arrive already converted to text; as all three types are equal, count and limit
    // can be swapped without a compile error.
    KvErrorData_ProjectTrackLimitExceeded(std::string side, std::string count, std::string limit)
        : KvErrorData<std::string, std::string, std::string>(std::move(side), std::move(count), std::move(limit))
    {
        this->m_text_id = Resources::TextIdErrorProjectTrackLimitExceeded;
        this->m_value_names = {"Side", "Count", "Limit"};
        this->m_error_code_text = "ErrorCode::Project::TrackLimitExceeded";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // For the values ("B", "31", "30") the variables become Side "B", Count "31" and Limit
        // "30".
        return {{"Side", juce::String(std::get<0>(this->m_values))},
                {"Count", juce::String(std::get<1>(this->m_values))},
                {"Limit", juce::String(std::get<2>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Project::TrackLimitExceeded>
{
    using type = KvErrorData_ProjectTrackLimitExceeded;
};
} // namespace KV::ErrorHandling
