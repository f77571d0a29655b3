#include "Test/AutomatedTest/TestCommands/KvTestCommandAddFiles.h"

#include "Infrastructure/StateMachine/KvEventAddTracks.h"
#include "Test/AutomatedTest/KvAutomatedTestHelper.h"
#include "Test/Utilities/KvTestVerify.h"

namespace KV::Test::AutomatedTest
{
using KV::Test::Util::KvTestVerify;

void KvTestCommandAddFiles::execute(const juce::Array<juce::File>& files)
{
    // No drop position: at the end of the current side.
    helper->postEventAndWait<KV::StateMachine::KvEventAddTracks>(files, -1, -1);
    KvTestVerify::verify(helper->waitUntilIdle(KvAutomatedTestHelper::DefaultTimeoutMs));
    // A forced failure may rightly leave the project as it was.
    if (!helper->isSkipResultChecks())
        KvTestVerify::verify(!helper->isProjectSaved());
}

void KvTestCommandAddFiles::execute(const juce::File& file)
{
    execute(juce::Array<juce::File>{file});
}
} // namespace KV::Test::AutomatedTest
