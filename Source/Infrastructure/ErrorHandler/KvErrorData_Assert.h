/*
 * Defines the record of a failed assertion, whose description goes into the report while the
 * public text stays a general internal-error message.
 */
#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Exception::Assert.
// A failed assertion raised through the error handler.
class KvErrorData_Assert : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_Assert(std::string description) : KvErrorData<std::string>(std::move(description))
    {
        // getTextVariables isn't overridden, so this text is translated without replacements and
        // can't show the description.
        this->m_text_id = Resources::TextIdErrorGenericInternalError;
        this->m_value_names = {"Description"};
        this->m_error_code_text = "ErrorCode::Exception::Assert";
    }
};

template <> struct KvErrorKind<ErrorCode::Exception::Assert>
{
    using type = KvErrorData_Assert;
};
} // namespace KV::ErrorHandling
