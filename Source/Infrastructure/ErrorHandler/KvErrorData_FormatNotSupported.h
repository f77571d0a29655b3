#pragma once

#include <string>

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::File::FormatNotSupported.
// The format shows in the report only, never in the public text.
class KvErrorData_FormatNotSupported : public KvErrorData<std::string>
{
public:
    explicit KvErrorData_FormatNotSupported(std::string unsupported_format)
        : KvErrorData<std::string>(std::move(unsupported_format))
    {
        this->m_text_id = Resources::TextIdErrorFileUnsupportedFormat;
        this->m_value_names = {"UnsupportedFormat"};
        this->m_error_code_text = "ErrorCode::File::FormatNotSupported";
    }
};

template <> struct KvErrorKind<ErrorCode::File::FormatNotSupported>
{
    using type = KvErrorData_FormatNotSupported;
};
} // namespace KV::ErrorHandling
