/*
 * Describes a track whose master file is missing, storing four texts and offering all of them, the
 * filename included, to the translated text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::TrackMasterFileMissing: the track's title, its
// side's label, the master file and why it counts as missing, as texts.
class KvErrorData_ProjectTrackMasterFileMissing
    : public KvErrorData<std::string, std::string, std::string, std::string>
{
public:
    // With four string parameters the order is the sole guard against mixed-up values: track,
    // side, filename, reason.
    KvErrorData_ProjectTrackMasterFileMissing(std::string track, std::string side, std::string filename, std::string reason)
        : KvErrorData<std::string, std::string, std::string, std::string>(std::move(track), std::move(side),
                                                                          std::move(filename), std::move(reason))
    {
        this->m_text_id = Resources::TextIdErrorProjectTrackMasterFileMissing;
        // Listed in the order of the stored values; a new value needs an entry here, one in the
        // base's type list and, if the text is to show it, one in getTextVariables().
        this->m_value_names = {"Track", "Side", "Filename", "Reason"};
        this->m_error_code_text = "ErrorCode::Project::TrackMasterFileMissing";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        return {{"Track", juce::String(std::get<0>(this->m_values))},
                {"Side", juce::String(std::get<1>(this->m_values))},
                {"Filename", juce::String(std::get<2>(this->m_values))},
                {"Reason", juce::String(std::get<3>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Project::TrackMasterFileMissing>
{
    using type = KvErrorData_ProjectTrackMasterFileMissing;
};
} // namespace KV::ErrorHandling
