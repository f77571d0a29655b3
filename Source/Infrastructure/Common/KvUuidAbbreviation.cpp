// The short form checks its argument with a condition verifier of the error
// handler, so this part of KvUuid is built with the infrastructure services.
#include "Infrastructure/ErrorHandler/KvConditionVerifier.h"
#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Utilities/KvUuid.h"

#include <algorithm>

namespace KV::Util
{
std::string KvUuid::getAbbreviatedString(unsigned short count) const
{
    // The record is made only for a failed check: a log line that shows an
    // id must not change the error state or use up an error id.
    if (count >= 16)
    {
        KV::ErrorHandling::KvConditionVerifier<KV::ErrorHandling::ErrorCode::Internal::LogicError> verifier;
        if (!verifier.verify(KV_SOURCE_LOCATION, count < 16))
            verifier.throwError();
    }

    const std::string text = toStdString();
    // Past a check that did not throw, stay within the 32 digits.
    const std::size_t n = std::min<std::size_t>(count, text.size());
    return text.substr(0, n) + "..." + text.substr(text.size() - n);
}
} // namespace KV::Util
