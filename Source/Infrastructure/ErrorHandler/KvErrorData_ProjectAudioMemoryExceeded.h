/*
 * Describes a side whose audio would take more memory than allowed, storing side, size and limit
 * and offering the same three to the translated text.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Project::AudioMemoryExceeded: the side whose tracks
// passed the bound, the audio they would hold and the bound, as texts.
class KvErrorData_ProjectAudioMemoryExceeded : public KvErrorData<std::string, std::string, std::string>
{
public:
    // Size and limit come in as finished texts, so the caller does the rounding and adds the unit;
    // three equal types mean a wrong order goes unnoticed by the compiler.
    KvErrorData_ProjectAudioMemoryExceeded(std::string side, std::string size, std::string limit)
        : KvErrorData<std::string, std::string, std::string>(std::move(side), std::move(size), std::move(limit))
    {
        this->m_text_id = Resources::TextIdErrorProjectAudioMemoryExceeded;
        this->m_value_names = {"Side", "Size", "Limit"};
        this->m_error_code_text = "ErrorCode::Project::AudioMemoryExceeded";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // Tuple positions 0, 1 and 2 are side, size and limit; reordering the constructor means
        // changing these too.
        return {{"Side", juce::String(std::get<0>(this->m_values))},
                {"Size", juce::String(std::get<1>(this->m_values))},
                {"Limit", juce::String(std::get<2>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Project::AudioMemoryExceeded>
{
    using type = KvErrorData_ProjectAudioMemoryExceeded;
};
} // namespace KV::ErrorHandling
