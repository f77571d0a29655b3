#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"
#include "Test/AutomatedTest/TestCommands/KvInvocationPolicy.h"

#include <JuceHeader.h>

namespace KV::Test::AutomatedTest
{
// Loads a project and waits until every message of the load was delivered.
// Checks nothing: the caller checks what it loaded.
class KvTestCommandLoadProject : public KvTestCommand<TestCommandId::LoadProject>
{
public:
    void execute(const juce::File& file, InvocationPolicy policy = InvocationPolicy::Direct);
};
} // namespace KV::Test::AutomatedTest
