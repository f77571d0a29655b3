/*
 * Describes a failed self-test as a value-free error record and binds it to its code, so the
 * factory can build it from the code alone.
 */
#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Test::AutomatedTestFailed.
// A self-test failed; no public text.
class KvErrorData_FunctionalityTestFailed : public KvErrorData<>
{
public:
    KvErrorData_FunctionalityTestFailed()
    {
        // Set explicitly to the undefined id, as no translated text belongs to this error.
        this->m_text_id = Resources::not_defined_text_id;
        this->m_error_code_text = "ErrorCode::Test::AutomatedTestFailed";
    }
};

template <> struct KvErrorKind<ErrorCode::Test::AutomatedTestFailed>
{
    using type = KvErrorData_FunctionalityTestFailed;
};
} // namespace KV::ErrorHandling
