/*
 * Builds the exception either empty or around an error record, whose code it copies.
 */
#include "Infrastructure/ErrorHandler/KvError.h"

#include "Infrastructure/ErrorHandler/KvErrorData.h"

namespace KV::ErrorHandling
{
KvError::KvError() : m_error_code(ErrorCode::NotSet)
{
}

// The code is read from the member because the parameter has been moved from by then. This relies
// on m_error_data being declared before m_error_code. A null record gives NotSet.
KvError::KvError(std::string text, std::shared_ptr<KvErrorData_Base> error_data)
    : KvException(std::move(text)), m_error_data(std::move(error_data)),
      m_error_code(m_error_data ? m_error_data->getErrorCode() : ErrorCode::NotSet)
{
}
} // namespace KV::ErrorHandling
