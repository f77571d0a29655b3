/*
 * Toggles playback through the user command, but first hands the result of a wait for idle,
 * bounded by the helper's default timeout, to the verifier.
 */
#include "Test/AutomatedTest/TestCommands/KvTestCommandTogglePlayback.h"

#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
void KvTestCommandTogglePlayback::execute()
{
    KV::Test::Util::KvTestVerify::verify(helper->waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs));
    helper->executeCommand(KV::UI::KvCommandIdentifier::TransportTogglePlayback);
}
} // namespace KV::Test::AutomatedTest
