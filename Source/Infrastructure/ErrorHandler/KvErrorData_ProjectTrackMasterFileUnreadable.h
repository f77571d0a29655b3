#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::TrackMasterFileUnreadable: the track's title
// and its side's label, as texts. The master file's own name is internal and
// goes to the log only.
class KvErrorData_ProjectTrackMasterFileUnreadable : public KvErrorData<std::string, std::string>
{
public:
    KvErrorData_ProjectTrackMasterFileUnreadable(std::string track, std::string side)
        : KvErrorData<std::string, std::string>(std::move(track), std::move(side))
    {
        this->m_text_id = Resources::TextIdErrorProjectTrackMasterFileUnreadable;
        this->m_value_names = {"Track", "Side"};
        this->m_error_code_text = "ErrorCode::Project::TrackMasterFileUnreadable";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"Track", juce::String(std::get<0>(this->m_values))},
                {"Side", juce::String(std::get<1>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Project::TrackMasterFileUnreadable>
{
    using type = KvErrorData_ProjectTrackMasterFileUnreadable;
};
} // namespace KV::ErrorHandling
