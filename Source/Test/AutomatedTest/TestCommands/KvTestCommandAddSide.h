#pragma once

#include "Test/AutomatedTest/TestCommands/KvTestCommand.h"

namespace KV::Test::AutomatedTest
{
// Adds one side; the project is then not saved.
class KvTestCommandAddSide : public KvTestCommand<TestCommandId::AddSides>
{
public:
    void execute();
};
} // namespace KV::Test::AutomatedTest
