#pragma once

#include <string>
#include <utility>

#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvError.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Utilities/KvSourceLocationInfo.h"

namespace KV::FileHandling::ProjectFileErrors
{
// Registers the error record of the code with its values (and the additional
// text, when given) and throws KvError carrying it. Throws also when the
// error handler does not run, so a failure is never taken for success.
template <KV::ErrorHandling::KvErrorCode_t error_code, class... TValues>
[[noreturn]] void raise(const KvSourceLocationInfo& location, const std::string& additional_text, TValues&&... values)
{
    KV::ErrorHandling::KvConditionVerifier<error_code> verifier(std::forward<TValues>(values)...);
    if (!additional_text.empty())
        verifier.getErrorData()->setAdditionalText(additional_text);
    verifier.verify(location, false);
    verifier.throwError();
    throw KV::ErrorHandling::KvError(std::string(), verifier.getErrorData());
}
} // namespace KV::FileHandling::ProjectFileErrors
