/*
 * Describes a layout that needs more room than there is, with the excess and the side as
 * ready-made texts.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Processing::LayoutOverrun.
class KvErrorData_ProcessingLayoutOverrun : public KvErrorData<std::string, std::string>
{
public:
    // Both values are strings, so swapped arguments would still compile.
    KvErrorData_ProcessingLayoutOverrun(std::string excess_percentage, std::string side)
        : KvErrorData<std::string, std::string>(std::move(excess_percentage), std::move(side))
    {
        this->m_text_id = Resources::TextIdErrorProcessingLayoutOverrun;
        this->m_value_names = {"ExcessPercentage", "Side"};
        this->m_error_code_text = "ErrorCode::Processing::LayoutOverrun";
    }

    Resources::TextVariablesVector getTextVariables() const override
    {
        // The indices follow the constructor's order: ("12", "A") gives ExcessPercentage "12" and
        // Side "A".
        return {{"ExcessPercentage", juce::String(std::get<0>(this->m_values))},
                {"Side", juce::String(std::get<1>(this->m_values))}};
    }
};

template <> struct KvErrorKind<ErrorCode::Processing::LayoutOverrun>
{
    using type = KvErrorData_ProcessingLayoutOverrun;
};
} // namespace KV::ErrorHandling
