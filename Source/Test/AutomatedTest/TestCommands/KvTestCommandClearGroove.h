#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

namespace KV::Test::AutomatedTest
{
// Kept for old test code: it reports its use as an assertion first.
class KvTestCommandClearGroove : public KvTestCommand<TestCommandId::ClearGroove>
{
public:
    void execute();
};
} // namespace KV::Test::AutomatedTest
