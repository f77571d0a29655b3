#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"
#include "Test/AutomatedTest/TestCommands/KvInvocationPolicy.h"

namespace KV::Test::AutomatedTest
{
// A new empty project; then checks the state and, unless the mock cancels or
// the checks are skipped, an empty saved project of one side.
class KvTestCommandNewProject : public KvTestCommand<TestCommandId::NewProject>
{
public:
    void execute(InvocationPolicy policy = InvocationPolicy::Direct);
};
} // namespace KV::Test::AutomatedTest
