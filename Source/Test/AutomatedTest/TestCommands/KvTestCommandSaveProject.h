#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"
#include "Test/AutomatedTest/TestCommands/KvInvocationPolicy.h"

#include <JuceHeader.h>

namespace KV::Test::AutomatedTest
{
// Saves the project (to the run's test project file when no file is given)
// and checks that it is saved.
class KvTestCommandSaveProject : public KvTestCommand<TestCommandId::SaveProject>
{
public:
    void execute(const juce::File& file = juce::File(), InvocationPolicy policy = InvocationPolicy::Direct);
};
} // namespace KV::Test::AutomatedTest
