#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::TrackMasterFileUnreadable: the track's title,
// its side's label and why its master file cannot be used, as texts. The
// public text is the one of what the user asked for (a side shown, an open,
// an export, a groove laid out). The master file's own name is internal and
// goes to the log only.
class KvErrorData_ProjectTrackMasterFileUnreadable : public KvErrorData<std::string, std::string, std::string>
{
public:
    KvErrorData_ProjectTrackMasterFileUnreadable(std::string track, std::string side, std::string reason,
                                                 const Resources::TextKey& text)
        : KvErrorData<std::string, std::string, std::string>(std::move(track), std::move(side), std::move(reason))
    {
        this->m_text_id = text;
        this->m_value_names = {"Track", "Side", "Reason"};
        this->m_error_code_text = "ErrorCode::Project::TrackMasterFileUnreadable";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"Track", juce::String(std::get<0>(this->m_values))},
                {"Side", juce::String(std::get<1>(this->m_values))},
                {"Reason", juce::String(std::get<2>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Project::TrackMasterFileUnreadable>
{
    using type = KvErrorData_ProjectTrackMasterFileUnreadable;
};
} // namespace KV::ErrorHandling
