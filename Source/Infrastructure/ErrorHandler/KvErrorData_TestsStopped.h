#pragma once

#include "Infrastructure/Common/KvTextIds.h"
#include "Infrastructure/ErrorHandler/KvErrorDataTemplate.h"

namespace KV::ErrorHandling
{
// Record of ErrorCode::Test::FlowControl_TestsStopped.
// The self-test was stopped; no public text.
class KvErrorData_TestsStopped : public KvErrorData<>
{
public:
    KvErrorData_TestsStopped()
    {
        this->m_text_id = Resources::not_defined_text_id;
        this->m_error_code_text = "ErrorCode::Test::FlowControl_TestsStopped";
    }
};

template <> struct KvErrorKind<ErrorCode::Test::FlowControl_TestsStopped>
{
    using type = KvErrorData_TestsStopped;
};
} // namespace KV::ErrorHandling
