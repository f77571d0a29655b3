/*
 * Turns a failed check into the configured reaction: the functor if one is set, otherwise a log
 * entry followed by what the fail action asks for.
 */
#include "Test/Utilities/KvTestVerify.h"

#include "Infrastructure/ErrorHandler/KvErrorCodes.h"
#include "Infrastructure/ErrorHandler/KvErrorHandler.h"
#include "Infrastructure/ErrorHandler/KvErrorKinds.h"
#include "Logging/KvLog.h"
#include "Utilities/DebugBreak.h"

#include <JuceHeader.h>

namespace KV::Test::Util
{
namespace
{
void logFailedVerification(const char* file, int line, const char* function)
{
    KV_LOG(Error, Test, "verification failed at " << file << ":" << line << " (" << function << ")");
}
} // namespace

void KvTestVerify::verify(bool condition, const char* caller_file, int caller_line, const char* caller_function)
{
    if (condition)
        return;
    if (m_verify_functor)
    {
        m_verify_functor();
        return;
    }
    // Logging comes first because a break or a throw below may end the run. The entry also carries
    // the caller's position, while the error raised below takes its location from this function.
    logFailedVerification(caller_file, caller_line, caller_function);
    if (m_fail_action == 0 && juce::Process::isRunningUnderDebugger())
        Orlisk::Lib::Util::debugBreak();
    if (m_fail_action == 0 || m_fail_action == 1)
        // Does nothing (and returns) while the error handler is not initialised.
        KV::ErrorHandling::KvErrorHandler::setErrorAndThrow<KV::ErrorHandling::ErrorCode::Test::AutomatedTestFailed>(
            KV_SOURCE_LOCATION);
}
} // namespace KV::Test::Util
