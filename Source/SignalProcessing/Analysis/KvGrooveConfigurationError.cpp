/*
 * Reports an invalid configuration value three ways: a log line, an error record handed to the
 * verifier, and an exception to end the caller.
 */
#include "SignalProcessing/Analysis/KvGrooveConfigurationError.h"

#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"

namespace KV::SignalProcessing
{
void KvGrooveConfigurationError::raise(const KvSourceLocationInfo& location, const std::string& text)
{
    using namespace KV::ErrorHandling;
    KV_LOG(Error, GrooveProcessing, "Configuration error: " << text);
    KvConditionVerifier<ErrorCode::Internal::GeneralError> verifier;
    verifier.getErrorData()->setAdditionalText("Configuration error: " + text);
    // The condition is a fixed false, so the check fails on purpose and is tied to the caller's
    // location.
    verifier.verify(location, false);
    verifier.throwError();
    // Without a running error handler the job still ends with the record.
    throw KvError(text, verifier.getErrorData());
}
} // namespace KV::SignalProcessing
