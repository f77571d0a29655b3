#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

namespace KV::Test::AutomatedTest
{
// Generates the groove; the project is then not saved.
class KvTestCommandGenerateGroove : public KvTestCommand<TestCommandId::GenerateGroove>
{
public:
    void execute();
};
} // namespace KV::Test::AutomatedTest
